// The 80x25 screen: code page 437 characters with attribute bytes, and the cursor.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tc {

// A 1-based screen position.
struct Pos {
  int row = 1;
  int col = 1;
  friend bool operator==(const Pos&, const Pos&) = default;
};

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  Cell& at(Pos p) { return cells_[index(p)]; }
  const Cell& at(Pos p) const { return cells_[index(p)]; }
  void put(Pos p, uint8_t ch, uint8_t attr) { cells_[index(p)] = Cell{ch, attr}; }
  void fill(uint8_t ch, uint8_t attr) { cells_.fill(Cell{ch, attr}); }

  // The characters of a row as code page 437 bytes (80 of them).
  std::string row_text(int row) const;
  // The same row as UTF-8, for tests that compare rows as text.
  std::string row_utf8(int row) const;

  Pos cursor{1, 1};
  bool cursor_visible = true;
  int cursor_top = 6;  // scan lines of the cursor shape: 6-7 underline, 4-9 block
  int cursor_bottom = 7;

 private:
  static int index(Pos p) {
    int r = p.row < 1 ? 1 : (p.row > kRows ? kRows : p.row);
    int c = p.col < 1 ? 1 : (p.col > kCols ? kCols : p.col);
    return (r - 1) * kCols + (c - 1);
  }
  std::array<Cell, kRows * kCols> cells_{};
};

}  // namespace tc
