/* Recalculate entire database as a plain C program would: SHOP.DTA (bench/shop_data.h's layout)
 * read in large pieces, TOTAL = PRICE TIMES QTY formatted into each record, each piece written
 * back in place.
 *   c_recalc SHOP.DTA */
#define _DEFAULT_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { RECLEN = 44, PRICE = 20, PRICELEN = 8, QTY = 28, QTYLEN = 5, TOTAL = 33, TOTALLEN = 10 };
enum { PIECE = RECLEN * 65536 };

static double number(const char *s, size_t n) {
  char buf[32];
  memcpy(buf, s, n);
  buf[n] = '\0';
  return strtod(buf, NULL);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fputs("usage: c_recalc SHOP.DTA\n", stderr);
    return 2;
  }
  const int fd = open(argv[1], O_RDWR);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  char *buf = malloc(PIECE);
  if (!buf) return 1;
  off_t at = 0;
  int end = 0;
  while (!end) {
    const ssize_t got = pread(fd, buf, PIECE, at);
    if (got < 0) {
      perror("read");
      return 1;
    }
    const size_t whole = (size_t)got / RECLEN * RECLEN;
    if (whole == 0) break;
    size_t used = 0;
    for (; used < whole; used += RECLEN) {
      char *r = buf + used;
      if (r[0] == '\\') { /* the end mark */
        end = 1;
        break;
      }
      if (r[0] == '~') continue; /* deleted */
      const double value = number(r + PRICE, PRICELEN) * number(r + QTY, QTYLEN);
      char total[TOTALLEN + 8];
      snprintf(total, sizeof total, "%*.2f", TOTALLEN, value);
      /* The suite writes no zero before the point: 0.74 is .74. */
      char *zero = strstr(total, "0.");
      if (value > -1 && value < 1 && zero &&
          (zero == total || zero[-1] == ' ' || zero[-1] == '-')) {
        memmove(total + 1, total, (size_t)(zero - total));
        total[0] = ' ';
      }
      memcpy(r + TOTAL, total, TOTALLEN);
    }
    if (used > 0 && pwrite(fd, buf, used, at) != (ssize_t)used) {
      perror("write");
      return 1;
    }
    at += (off_t)whole;
  }
  free(buf);
  return close(fd) == 0 ? 0 : 1;
}
