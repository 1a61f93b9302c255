/* The peer of `dbfind NAME WORD...`: a tinycdb harness that maps a
 * constant database (cdb_init) and looks each key up with cdb_find,
 * writing each key's data and a line end to standard output.
 *
 *   cdb_lookup FILE.cdb KEY...
 */
#include <cdb.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: cdb_lookup FILE.cdb KEY...\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY);
  struct cdb cdb;
  if (fd < 0 || cdb_init(&cdb, fd) != 0) {
    perror(argv[1]);
    return 1;
  }
  int missing = 0;
  for (int i = 2; i < argc; ++i) {
    if (cdb_find(&cdb, argv[i], (unsigned)strlen(argv[i])) <= 0) {
      missing = 1;
      continue;
    }
    fwrite(cdb_getdata(&cdb), 1, cdb_datalen(&cdb), stdout);
    fputc('\n', stdout);
  }
  cdb_free(&cdb);
  close(fd);
  return missing;
}
