/* The floor a program is measured against: the least a process can do to
 * read the same input and make the same writes. It makes the program's
 * reads and writes in the program's order, of the same sizes, and nothing
 * else: each input file is opened and its size taken (fstat) before its
 * first read and closed after its last, each output opened before its
 * first write (created or emptied; /dev/null and other devices used as
 * they are) and closed at the end. A read is made in blocks of at most
 * 64 KiB. The order matters because a program whose memory stays flat in
 * the size of its input has to read as it writes, and a read between
 * writes costs more than the same reads made first, all at once.
 *
 *   floor -c LIST.TXT LIST.BIN    turns a text list into the binary one
 *   floor LIST.BIN                the measured run
 *   floor -t IN COMMAND ARG...    runs COMMAND with IN as its standard
 *                                 input and /dev/null as its output;
 *                                 prints its wall and CPU time (user +
 *                                 system) in microseconds
 *
 * LIST.TXT has one call a line, "R PATH SIZE" for a read that returned
 * SIZE bytes (0 at the end of the file; PATH "-" is the standard input,
 * the program's keyboard) or "W PATH SIZE" for a write.
 * LIST.BIN is what the measured run reads, so that parsing text is not
 * part of the floor: the count of paths, the paths (NUL-terminated), the
 * count of calls and one 64-bit word per call (bit 63 set for a read,
 * the path number in bits 32 to 62, the size in the low 32).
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

enum { kBlock = 65536, kMaxPaths = 4096, kPathLength = 4096 };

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
  static char paths[kMaxPaths][kPathLength];
  uint32_t path_count = 0, call_count = 0, room = 1 << 16;
  uint64_t* calls = malloc(room * sizeof *calls);
  char kind[2], path[kPathLength];
  unsigned long size;
  while (fscanf(in, "%1s %4095s %lu", kind, path, &size) == 3) {
    uint32_t p = 0;
    while (p < path_count && strcmp(paths[p], path) != 0) ++p;
    if (p == path_count) {
      if (path_count == kMaxPaths) Fail("too many files");
      strcpy(paths[path_count++], path);
    }
    if (size > UINT32_MAX) Fail("call too large");
    if (call_count == room &&
        !(calls = realloc(calls, (room *= 2) * sizeof *calls))) {
      Fail("realloc");
    }
    calls[call_count++] =
        (uint64_t)(kind[0] == 'R') << 63 | (uint64_t)p << 32 | size;
  }
  fclose(in);
  FILE* out = fopen(bin_name, "wb");
  if (!out) Fail(bin_name);
  fwrite(&path_count, 4, 1, out);
  for (uint32_t p = 0; p < path_count; ++p) {
    fwrite(paths[p], strlen(paths[p]) + 1, 1, out);
  }
  fwrite(&call_count, 4, 1, out);
  fwrite(calls, sizeof *calls, call_count, out);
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

/* Opens an input and takes its size: the calls a program needs before
 * it reads a file (the size is how it learns that the file is a regular
 * one and whether it fits). */
static int OpenInput(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(path);
  struct stat info;
  if (fstat(fd, &info) != 0) Fail(path);
  return fd;
}

/* Reads `size` bytes as the program did, in blocks of at most 64 KiB; a
 * size of 0 is the read that finds the end of the file. */
static void ReadInput(int fd, size_t size, char* block) {
  do {
    size_t part = size < kBlock ? size : kBlock;
    ssize_t n = read(fd, block, part > 0 ? part : kBlock);
    if (n < 0) Fail("read");
    if ((size_t)n != part) Fail("input changed since the list was made");
    size -= part;
  } while (size > 0);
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
  if (argc != 2) {
    fprintf(stderr,
            "usage: floor -c LIST.TXT LIST.BIN | floor LIST.BIN | "
            "floor -t IN COMMAND ARG...\n");
    return 2;
  }
  int list_fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (list_fd < 0) Fail(argv[1]);
  size_t list_size;
  char* list = Slurp(list_fd, &list_size);
  close(list_fd);

  uint32_t path_count;
  memcpy(&path_count, list, 4);
  static const char* paths[kMaxPaths];
  static int fds[kMaxPaths];
  static uint32_t last_call[kMaxPaths];
  const char* at = list + 4;
  for (uint32_t p = 0; p < path_count; ++p) {
    paths[p] = at;
    fds[p] = -1;
    at += strlen(at) + 1;
  }
  uint32_t call_count;
  memcpy(&call_count, at, 4);
  const uint64_t* calls = (const uint64_t*)(at + 4);

  /* Each input is closed after its last read; outputs at the end. */
  size_t largest = 0;
  for (uint32_t c = 0; c < call_count; ++c) {
    last_call[(calls[c] >> 32) & 0x7fffffff] = c;
    if (!(calls[c] >> 63) && (uint32_t)calls[c] > largest) {
      largest = (uint32_t)calls[c];
    }
  }
  /* Written once, so that the writes copy real pages, not the zero page. */
  char* bytes = malloc(largest + 1);
  memset(bytes, 'x', largest + 1);
  static char block[kBlock];
  for (uint32_t c = 0; c < call_count; ++c) {
    uint32_t p = (calls[c] >> 32) & 0x7fffffff;
    size_t size = (uint32_t)calls[c];
    if (calls[c] >> 63) {
      if (fds[p] < 0) {
        fds[p] =
            strcmp(paths[p], "-") == 0 ? STDIN_FILENO : OpenInput(paths[p]);
      }
      ReadInput(fds[p], size, block);
      if (last_call[p] == c && fds[p] != STDIN_FILENO) {
        close(fds[p]);
        fds[p] = -2;
      }
    } else {
      if (fds[p] < 0) fds[p] = OpenOutput(paths[p]);
      if (write(fds[p], bytes, size) != (ssize_t)size) Fail("write");
    }
  }
  for (uint32_t p = 0; p < path_count; ++p) {
    if (fds[p] >= 0) close(fds[p]);
  }
  return 0;
}
