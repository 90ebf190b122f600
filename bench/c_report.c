/* The benchmark report as a plain C program would print it: SEARCH.DTA (bench/search_data.h's
 * layout) mapped, the live record numbers sorted by STATE (ties by record number), each record's
 * NAME, PRICE, PRICE and PRICE TIMES QTY on a line, and after each state and after all records
 * the sum of PRICE, its average and the sum of PRICE TIMES QTY, laid out as tc-query report
 * prints bench/tc_bench_run's BYSTATE.RPT.
 *   c_report SEARCH.DTA */
#define _DEFAULT_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum { RECLEN = 71, NAME = 0, NAMELEN = 20, STATE = 20, STATELEN = 2, PRICE = 22, PRICELEN = 8 };
enum { QTY = 30, QTYLEN = 4, VALUELEN = 12 };
/* Where each column ends on the line: NAME, PRICE, AVERAGE, VALUE one blank apart. */
enum { PRICE_END = 29, AVERAGE_END = 38, VALUE_END = 51 };

static const char *data;

static double number(const char *s, size_t n) {
  char buf[32];
  memcpy(buf, s, n);
  buf[n] = '\0';
  return strtod(buf, NULL);
}

static int by_state(const void *a, const void *b) {
  const uint32_t x = *(const uint32_t *)a, y = *(const uint32_t *)b;
  const int r =
      memcmp(data + (size_t)x * RECLEN + STATE, data + (size_t)y * RECLEN + STATE, STATELEN);
  return r != 0 ? r : (x > y) - (x < y);
}

/* "%.2f" without the zero before the point, as the suite writes numbers under 1. */
static int money(char *out, size_t size, double v) {
  int n = snprintf(out, size, "%.2f", v);
  if (v > -1 && v < 1) {
    char *zero = strstr(out, "0.");
    if (zero) {
      memmove(zero, zero + 1, strlen(zero));
      --n;
    }
  }
  return n;
}

/* Puts text so that it ends at column end of line (blank-filled to end). */
static void put_right(char *line, int end, const char *text, int n) {
  memcpy(line + end - n, text, (size_t)n);
}

static void put_line(const char *line, int n) {
  while (n > 0 && line[n - 1] == ' ') --n;
  fwrite(line, 1, (size_t)n, stdout);
  fputs("\r\n", stdout);
}

struct totals {
  double price, value;
  long long n;
};

/* The last block has no blank line after it. */
static void totals_block(const char *label, const struct totals *t, int last) {
  char line[128], text[64];
  memset(line, ' ', sizeof line);
  memset(line + 21, '-', 8);
  memset(line + 30, '-', 8);
  memset(line + 39, '-', 12);
  put_line(line, VALUE_END);
  put_line(label, (int)strlen(label));
  memset(line, ' ', sizeof line);
  memcpy(line, "Sum", 3);
  put_right(line, PRICE_END, text, money(text, sizeof text, t->price));
  put_right(line, VALUE_END, text, money(text, sizeof text, t->value));
  put_line(line, VALUE_END);
  memset(line, ' ', sizeof line);
  memcpy(line, "Average", 7);
  put_right(line, AVERAGE_END, text, money(text, sizeof text, t->price / (double)t->n));
  put_line(line, AVERAGE_END);
  if (!last) put_line("", 0);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fputs("usage: c_report SEARCH.DTA\n", stderr);
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  struct stat sb;
  if (fd < 0 || fstat(fd, &sb) != 0) {
    perror(argv[1]);
    return 1;
  }
  const size_t size = (size_t)sb.st_size, count = size / RECLEN;
  if (count == 0) return 0;
  void *p = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (p == MAP_FAILED) {
    perror("mmap");
    return 1;
  }
  data = p;
  uint32_t *order = malloc(count * sizeof *order);
  if (!order) return 1;
  size_t n = 0;
  for (size_t r = 0; r < count; ++r) {
    const char first = data[r * RECLEN];
    if (first == '\\') break; /* the end mark */
    if (first != '~') order[n++] = (uint32_t)r;
  }
  if (n == 0) return 0;
  qsort(order, n, sizeof *order, by_state);
  static char out[1 << 20];
  setvbuf(stdout, out, _IOFBF, sizeof out);
  put_line("NAME                    PRICE  AVERAGE        VALUE", 51);
  put_line("-------------------- -------- -------- ------------", 51);
  struct totals group = {0, 0, 0}, all = {0, 0, 0};
  char label[64], line[128];
  for (size_t i = 0; i < n; ++i) {
    const char *rec = data + (size_t)order[i] * RECLEN;
    if (i == 0 || memcmp(rec + STATE, data + (size_t)order[i - 1] * RECLEN + STATE, STATELEN)) {
      if (i > 0) {
        const char *prev = data + (size_t)order[i - 1] * RECLEN + STATE;
        snprintf(label, sizeof label, "STATE %.2s: %lld record%s", prev, group.n,
                 group.n == 1 ? "" : "s");
        totals_block(label, &group, 0);
        group.price = group.value = 0;
        group.n = 0;
      }
      snprintf(label, sizeof label, "STATE: %.2s", rec + STATE);
      put_line(label, (int)strlen(label));
    }
    const double price = number(rec + PRICE, PRICELEN);
    const double value = price * number(rec + QTY, QTYLEN);
    group.price += price;
    group.value += value;
    ++group.n;
    all.price += price;
    all.value += value;
    ++all.n;
    memcpy(line, rec + NAME, NAMELEN);
    line[20] = ' ';
    memcpy(line + 21, rec + PRICE, PRICELEN);
    line[29] = ' ';
    memcpy(line + 30, rec + PRICE, PRICELEN);
    line[38] = ' ';
    snprintf(line + 39, sizeof line - 39, "%*s", VALUELEN, "");
    char text[32];
    const int len = money(text, sizeof text, value);
    put_right(line, VALUE_END, text, len);
    put_line(line, VALUE_END);
  }
  const char *last = data + (size_t)order[n - 1] * RECLEN + STATE;
  snprintf(label, sizeof label, "STATE %.2s: %lld record%s", last, group.n,
           group.n == 1 ? "" : "s");
  totals_block(label, &group, 0);
  snprintf(label, sizeof label, "All records: %lld record%s", all.n, all.n == 1 ? "" : "s");
  totals_block(label, &all, 1);
  return fflush(stdout) == 0 ? 0 : 1;
}
