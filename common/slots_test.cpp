// Tests of the slots gathered and read or written in the file's order.
#include "common/slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/mem_files.h"

namespace tc {
namespace {

// Slot n of a 4-byte file image: "n..." in letters, so that every slot differs.
std::string slot_text(int64_t n) { return std::string(1, static_cast<char>('a' + n % 26)) + "..."; }

std::string file_of(int64_t slots) {
  std::string s;
  for (int64_t n = 1; n <= slots; ++n) s += slot_text(n);
  return s;
}

// Neighbours, slots a few apart (bridged), one far off (a span of its own), out of order, one
// given twice, and one past the end: each read as the file holds it and written in place,
// the slots between left as they were.
TEST(Slots, ReadAndWriteInAnyOrder) {
  const std::vector<std::vector<int64_t>> orders = {
      {1, 2, 3, 4},          // one after another
      {9, 2, 3, 700, 5, 2},  // out of order, a gap, far off, 2 twice
      {3000, 1},             // the first slot and one past the end
  };
  for (const auto& numbers : orders) {
    MemFileSystem fs;
    fs.put("/f", file_of(1000));
    auto f = fs.open("/f", OpenMode::ReadWrite);
    Slots read(4);
    for (int64_t n : numbers) read.add(n);
    read.read(*f);
    ASSERT_EQ(read.size(), numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i)
      EXPECT_EQ(read.bytes(i), numbers[i] <= 1000 ? slot_text(numbers[i]) : "    ");

    std::string expected = file_of(1000);
    Slots write(4);
    for (size_t i = 0; i < numbers.size(); ++i) {
      const std::string b = "W" + std::to_string(i % 10) + "!!";
      write.add(numbers[i], b);
      const auto at = static_cast<size_t>(numbers[i] - 1) * 4;
      if (expected.size() < at + 4) expected.resize(at + 4, '\0');
      expected.replace(at, 4, b);  // of slots given twice the last
    }
    write.write(*f);
    f.reset();
    const std::string got = fs.get("/f");
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
}  // namespace tc
