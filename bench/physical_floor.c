/* The physical floor of a command-line run: reads each input once, in
 * 1 MiB blocks, and writes each output's byte count in 1 MiB blocks, with
 * the fsyncs and renames the program must make, and nothing else. What a
 * program does beyond it (its own work, its smaller writes) is its cost
 * over the floor.
 *
 *   physical_floor OP...   the operations, in order:
 *     e PATH         create or empty PATH now, as a program must that
 *                    writes as it reads (its memory flat): on ext4 the
 *                    emptying waits for the writeback that closing the
 *                    file's earlier contents began
 *     r PATH         read the file PATH to its end (open, fstat, close)
 *     w PATH BYTES   create or empty PATH and write BYTES bytes to it
 *     s              fsync the file last written (before it is closed)
 *     d DIR          fsync the directory DIR
 *     m FROM TO      rename FROM to TO
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBlock = 1 << 20 };

static char block[kBlock];

static void Fail(const char* what) {
  perror(what);
  exit(1);
}

static void ReadWhole(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) Fail(path);
  for (;;) {
    ssize_t n = read(fd, block, kBlock);
    if (n < 0) Fail(path);
    if (n == 0) break;
  }
  close(fd);
}

/* Writes `bytes` bytes to a new `path`; returns its descriptor, open. */
static int WriteBytes(const char* path, long long bytes) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Fail(path);
  while (bytes > 0) {
    size_t n = bytes < kBlock ? (size_t)bytes : kBlock;
    if (write(fd, block, n) != (ssize_t)n) Fail(path);
    bytes -= (long long)n;
  }
  return fd;
}

int main(int argc, char** argv) {
  int last = -1;
  for (int i = 1; i < argc; ++i) {
    const char* op = argv[i];
    if (strcmp(op, "e") == 0 && i + 1 < argc) {
      int fd = open(argv[++i], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd < 0) Fail(argv[i]);
      close(fd);
    } else if (strcmp(op, "r") == 0 && i + 1 < argc) {
      ReadWhole(argv[++i]);
    } else if (strcmp(op, "w") == 0 && i + 2 < argc) {
      if (last >= 0) close(last);
      last = WriteBytes(argv[i + 1], atoll(argv[i + 2]));
      i += 2;
    } else if (strcmp(op, "s") == 0 && last >= 0) {
      if (fsync(last) != 0) Fail("fsync");
    } else if (strcmp(op, "d") == 0 && i + 1 < argc) {
      int fd = open(argv[++i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0 || fsync(fd) != 0) Fail(argv[i]);
      close(fd);
    } else if (strcmp(op, "m") == 0 && i + 2 < argc) {
      if (rename(argv[i + 1], argv[i + 2]) != 0) Fail(argv[i + 1]);
      i += 2;
    } else {
      fprintf(stderr, "physical_floor: bad operation %s\n", op);
      return 2;
    }
  }
  if (last >= 0) close(last);
  return 0;
}
