/* The benchmark label run as a plain C program would print it: SEARCH.IDX walked in its order,
 * each live entry's record taken from the mapped SEARCH.DTA (bench/search_data.h's layout),
 * NAME / STATE / PRICE QTY three across, 30 characters wide, six lines down, as TC-LBL writes the
 * labels of bench/labels_on_search.h to its disk file.
 *   c_labels SEARCH.DTA SEARCH.IDX */
#define _DEFAULT_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum { RECLEN = 71, NAME = 0, NAMELEN = 20, STATE = 20, STATELEN = 2, PRICE = 22, PRICELEN = 8 };
enum { QTY = 30, QTYLEN = 4, ENTRYLEN = 14, KEYLEN = 10 };
enum { ACROSS = 3, WIDTH = 30, LINES = 3, LINESDOWN = 6 };

static const char *map(const char *path, size_t *size) {
  const int fd = open(path, O_RDONLY);
  struct stat sb;
  if (fd < 0 || fstat(fd, &sb) != 0) {
    perror(path);
    return NULL;
  }
  *size = (size_t)sb.st_size;
  if (*size == 0) return "";
  void *p = mmap(NULL, *size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (p == MAP_FAILED) {
    perror("mmap");
    return NULL;
  }
  return p;
}

/* The record number of a four-byte (MBF single) pointer; 0 for a deleted or empty entry. */
static int64_t record_of(const unsigned char *p) {
  if (p[3] == 0) return 0;
  const uint32_t bits = (uint32_t)(p[2] & 0x80) << 24 | (uint32_t)(p[3] - 2) << 23 |
                        (uint32_t)(p[2] & 0x7f) << 16 | (uint32_t)p[1] << 8 | p[0];
  float f;
  memcpy(&f, &bits, sizeof f);
  return f < 1 ? 0 : (int64_t)f;
}

static size_t rtrimmed(const char *s, size_t n) {
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

/* Appends the value without its trailing blanks and one blank after it, when it is not empty. */
static size_t put(char *cell, size_t at, const char *s, size_t n) {
  n = rtrimmed(s, n);
  if (n == 0) return at;
  if (at < WIDTH) memcpy(cell + at, s, n <= WIDTH - at ? n : WIDTH - at);
  at += n;
  if (at < WIDTH) cell[at] = ' ';
  return at + 1;
}

static char row[LINES][ACROSS * WIDTH];

static void print_row(void) {
  for (int j = 0; j < LINES; ++j) {
    fwrite(row[j], 1, sizeof row[j], stdout);
    fputs("\r\n", stdout);
  }
  for (int j = LINES; j < LINESDOWN; ++j) fputs(" \r\n", stdout);
  memset(row, ' ', sizeof row);
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fputs("usage: c_labels SEARCH.DTA SEARCH.IDX\n", stderr);
    return 2;
  }
  size_t dsize, isize;
  const char *data = map(argv[1], &dsize), *index = map(argv[2], &isize);
  if (!data || !index) return 1;
  static char out[1 << 16];
  setvbuf(stdout, out, _IOFBF, sizeof out);
  /* An empty line, then the regular and six-lines-an-inch codes on lines of their own. */
  fputs("\r\n\033P\r\n\0332\r\n", stdout);
  memset(row, ' ', sizeof row);
  int slot = 0;
  for (size_t e = 0; e + ENTRYLEN <= isize; e += ENTRYLEN) {
    const int64_t recno = record_of((const unsigned char *)index + e + KEYLEN);
    if (recno == 0 || (size_t)recno * RECLEN > dsize) continue;
    const char *r = data + (size_t)(recno - 1) * RECLEN;
    if (r[0] == '\\') break; /* the end mark */
    char *cell = row[0] + slot * WIDTH;
    put(cell, 0, r + NAME, NAMELEN);
    put(row[1] + slot * WIDTH, 0, r + STATE, STATELEN);
    put(row[2] + slot * WIDTH, put(row[2] + slot * WIDTH, 0, r + PRICE, PRICELEN), r + QTY, QTYLEN);
    if (++slot == ACROSS) {
      print_row();
      slot = 0;
    }
  }
  if (slot > 0) print_row();
  return fflush(stdout) == 0 ? 0 : 1;
}
