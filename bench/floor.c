/* The floor a program is measured against: the least a process can do to
 * read the same input and make the same writes. It opens every input file,
 * takes its size (fstat) and reads it once, in 64 KiB blocks, then makes
 * the listed write(2) calls, in order, of the listed sizes, and nothing
 * else.
 *
 *   floor -c LIST.TXT LIST.BIN    turns a text list into the binary one
 *   floor LIST.BIN INPUT...       the measured run
 *   floor -t IN COMMAND ARG...    runs COMMAND with IN as its standard
 *                                 input and /dev/null as its output;
 *                                 prints its wall and CPU time (user +
 *                                 system) in microseconds
 *
 * LIST.TXT has one write a line, "PATH SIZE"; the outputs are opened once
 * each, in order of their first write (created or emptied; /dev/null and
 * other devices used as they are), and closed at the end. LIST.BIN is
 * what the measured run reads, so that parsing text is not part of the
 * floor: the count of paths, the paths (NUL-terminated), the count of
 * writes and one 32-bit word per write (path number in the top 4 bits,
 * size in the low 28).
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kBlock = 65536, kMaxPaths = 16, kPathLength = 4096 };

static void Fail(const char* what) {
  perror(what);
  exit(1);
}

/* Reads the whole of `fd` into a heap block; sets *size. */
static char* Slurp(int fd, size_t* size) {
  size_t used = 0, room = 1 << 20;
  char* bytes = malloc(room);
  for (;;) {
    if (used == room && !(bytes = realloc(bytes, room *= 2))) Fail("realloc");
    ssize_t n = read(fd, bytes + used, room - used);
    if (n < 0) Fail("read");
    if (n == 0) break;
    used += (size_t)n;
  }
  *size = used;
  return bytes;
}

static int CompileList(const char* text_name, const char* bin_name) {
  FILE* in = fopen(text_name, "r");
  if (!in) Fail(text_name);
  char paths[kMaxPaths][kPathLength];
  uint32_t path_count = 0, write_count = 0, room = 1 << 16;
  uint32_t* writes = malloc(room * sizeof *writes);
  char path[kPathLength];
  unsigned long size;
  while (fscanf(in, "%4095s %lu", path, &size) == 2) {
    uint32_t p = 0;
    while (p < path_count && strcmp(paths[p], path) != 0) ++p;
    if (p == path_count) {
      if (path_count == kMaxPaths) Fail("too many outputs");
      strcpy(paths[path_count++], path);
    }
    if (size >= (1u << 28)) Fail("write too large");
    if (write_count == room && !(writes = realloc(writes, (room *= 2) * 4))) {
      Fail("realloc");
    }
    writes[write_count++] = p << 28 | (uint32_t)size;
  }
  fclose(in);
  FILE* out = fopen(bin_name, "wb");
  if (!out) Fail(bin_name);
  fwrite(&path_count, 4, 1, out);
  for (uint32_t p = 0; p < path_count; ++p) {
    fwrite(paths[p], strlen(paths[p]) + 1, 1, out);
  }
  fwrite(&write_count, 4, 1, out);
  fwrite(writes, 4, write_count, out);
  if (fclose(out) != 0) Fail(bin_name);
  return 0;
}

/* Opens an output as the program would: a regular file created or
 * emptied, anything else (a device) as it is. */
static int OpenOutput(const char* path) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Fail(path);
  return fd;
}

/* Opens, sizes and reads one input file: the calls a program needs for
 * each file it reads (the size is how it learns, before reading, that the
 * file is a regular one and whether it fits). */
static void ReadInput(const char* name, char* block) {
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(name);
  struct stat info;
  if (fstat(fd, &info) != 0) Fail(name);
  ssize_t n;
  /* A regular file has ended at the first short read. */
  while ((n = read(fd, block, kBlock)) == kBlock) {
  }
  if (n < 0) Fail(name);
  close(fd);
}

static long long Microseconds(struct timeval t) {
  return (long long)t.tv_sec * 1000000 + t.tv_usec;
}

/* The times of one run of argv[0] with `input` as its standard input. The
 * CPU time leaves out the time spent waiting for a processor, which on a
 * busy machine swings the wall time of both sides. */
static int TimeCommand(const char* input, char** argv) {
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    int in = open(input, O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(126);
    execv(argv[0], argv);
    _exit(127);
  }
  int status;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) Fail("wait4");
  clock_gettime(CLOCK_MONOTONIC, &end);
  long long wall = (end.tv_sec - start.tv_sec) * 1000000LL +
                   (end.tv_nsec - start.tv_nsec) / 1000;
  printf("%lld %lld\n", wall,
         Microseconds(usage.ru_utime) + Microseconds(usage.ru_stime));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "-c") == 0) {
    return CompileList(argv[2], argv[3]);
  }
  if (argc >= 4 && strcmp(argv[1], "-t") == 0) {
    return TimeCommand(argv[2], argv + 3);
  }
  if (argc < 2) {
    fprintf(stderr,
            "usage: floor -c LIST.TXT LIST.BIN | floor LIST.BIN INPUT... | "
            "floor -t IN COMMAND ARG...\n");
    return 2;
  }
  int list_fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (list_fd < 0) Fail(argv[1]);
  size_t list_size;
  char* list = Slurp(list_fd, &list_size);
  close(list_fd);

  static char block[kBlock];
  for (int i = 2; i < argc; ++i) ReadInput(argv[i], block);

  uint32_t path_count;
  memcpy(&path_count, list, 4);
  const char* at = list + 4;
  int fds[kMaxPaths];
  for (uint32_t p = 0; p < path_count; ++p) {
    fds[p] = -1;
    at += strlen(at) + 1;
  }
  const char* path_at = list + 4;
  uint32_t write_count;
  memcpy(&write_count, at, 4);
  const uint32_t* writes = (const uint32_t*)(at + 4);

  size_t largest = 0;
  for (uint32_t w = 0; w < write_count; ++w) {
    size_t size = writes[w] & ((1u << 28) - 1);
    if (size > largest) largest = size;
  }
  /* Written once, so that the writes copy real pages, not the zero page. */
  char* bytes = malloc(largest + 1);
  memset(bytes, 'x', largest + 1);
  uint32_t opened = 0;
  for (uint32_t w = 0; w < write_count; ++w) {
    uint32_t p = writes[w] >> 28;
    size_t size = writes[w] & ((1u << 28) - 1);
    /* Outputs are numbered in order of first write: open the next one. */
    while (opened <= p) {
      fds[opened++] = OpenOutput(path_at);
      path_at += strlen(path_at) + 1;
    }
    if (write(fds[p], bytes, size) != (ssize_t)size) Fail("write");
  }
  for (uint32_t p = 0; p < opened; ++p) close(fds[p]);
  return 0;
}
