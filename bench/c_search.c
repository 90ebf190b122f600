/* The three benchmark searches as a plain C program would do them: one pass over the mapped
 * SEARCH.DTA (bench/search_data.h's layout), the matching record numbers in record order.
 *   c_search SEARCH.DTA 0|1|2
 *   0  NAME = SMITH                                the name begins SMITH, any case
 *   1  NAME SOUNDS LIKE SMITH AND STATE IS NOT NY  the suite's sound code, as in compare-search.sh
 *   2  PRICE TIMES QTY > 100 */
#define _DEFAULT_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum {
  RECLEN = 71,
  NAME = 0,
  NAMELEN = 20,
  STATE = 20,
  PRICE = 22,
  PRICELEN = 8,
  QTY = 30,
  QTYLEN = 4
};

static int upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

/* Letters only; the first letter's digit always; later vowels skipped; a letter equal to the
 * character before it skipped; four digits at most. Returns the code's length. */
static size_t sound_code(const char *s, size_t n, char out[5]) {
  static const char values[] = "01230120022455012623010202";
  size_t len = 0;
  for (size_t i = 0; i < n && len < 4; ++i) {
    const int c = upper((unsigned char)s[i]);
    if (c < 'A' || c > 'Z') continue;
    if (len > 0 && i > 0 && upper((unsigned char)s[i - 1]) == c) continue;
    const char d = values[c - 'A'];
    if (len > 0 && d == '0') continue;
    out[len++] = d;
  }
  out[len] = '\0';
  return len;
}

static double number(const char *s, size_t n) {
  char buf[32];
  memcpy(buf, s, n);
  buf[n] = '\0';
  return strtod(buf, NULL);
}

int main(int argc, char **argv) {
  if (argc != 3 || strlen(argv[2]) != 1 || argv[2][0] < '0' || argv[2][0] > '2') {
    fputs("usage: c_search SEARCH.DTA 0|1|2\n", stderr);
    return 2;
  }
  const int which = argv[2][0] - '0';
  const int fd = open(argv[1], O_RDONLY);
  struct stat sb;
  if (fd < 0 || fstat(fd, &sb) != 0) {
    perror(argv[1]);
    return 1;
  }
  const size_t size = (size_t)sb.st_size;
  const char *data = size ? mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0) : NULL;
  if (size && data == MAP_FAILED) {
    perror("mmap");
    return 1;
  }
  if (size) madvise((void *)data, size, MADV_SEQUENTIAL);
  static char out[1 << 16];
  setvbuf(stdout, out, _IOFBF, sizeof out);
  char want[5], code[5];
  sound_code("SMITH", 5, want);
  long recno = 0;
  for (size_t off = 0; off + RECLEN <= size; off += RECLEN) {
    const char *r = data + off;
    ++recno;
    if (r[0] == '\\') break;   /* the end mark */
    if (r[0] == '~') continue; /* deleted */
    int hit = 0;
    if (which == 0) {
      hit = 1;
      for (int i = 0; i < 5 && hit; ++i) hit = upper((unsigned char)r[NAME + i]) == "SMITH"[i];
    } else if (which == 1) {
      if (sound_code(r + NAME, NAMELEN, code) > 0)
        hit = (strstr(code, want) || strstr(want, code)) && memcmp(r + STATE, "NY", 2) != 0;
    } else {
      hit = number(r + PRICE, PRICELEN) * number(r + QTY, QTYLEN) > 100;
    }
    if (hit) printf("%ld\n", recno);
  }
  return fflush(stdout) == 0 ? 0 : 1;
}
