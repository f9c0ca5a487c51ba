/* The floor of a command's start-up: a C program that maps a file, reads
 * every byte of it once and prints a sum. bench/startup-cost times
 * `zoetra info` and `zoetra bench --loops 1` against it. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: map_only FILE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_size <= 0) return 1;
  const unsigned char* bytes = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (bytes == MAP_FAILED) return 1;
  unsigned long sum = 0;
  for (off_t i = 0; i < st.st_size; ++i) sum += bytes[i];
  printf("%lu\n", sum);
  return 0;
}
