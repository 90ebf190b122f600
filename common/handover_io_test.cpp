// Tests of the hand-over image, its reception and the start of another program across exec().
#include "common/handover_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/errors.h"

namespace tc {
namespace {

// Gives every member a value of its own that differs from the default, binary bytes included.
struct Filler {
  // One counter is shared by ints, floats and strings, so every member gets a distinct value in
  // visiting order, starting at 1.
  int n = 0;
  void operator()(const char*, bool& v) { v = !v; }
  // Negative values such as -1007 for n = 1 exercise the sign bit of the 16-bit encoding.
  void operator()(const char*, int16_t& v) { v = static_cast<int16_t>(-1000 - 7 * ++n); }
  void operator()(const char*, float& v) { v = 1234.5f + static_cast<float>(++n); }
  // The explicit length 6 keeps the embedded NUL, where a plain literal would end. The image must
  // therefore carry binary bytes, e.g. a 9-byte string for "v18".
  void operator()(const char*, std::string& v) {
    v = "v" + std::to_string(++n) + std::string("\0\r\n\xff,\"", 6);
  }
  // Three filled strings and one empty one, so both an empty element and a nonempty count must
  // travel.
  void operator()(const char* name, std::vector<std::string>& v) {
    v.clear();
    for (int i = 0; i < 3; ++i) (*this)(name, v.emplace_back());
    v.emplace_back();
  }
  // Arrays of strings or int16_t are filled element by element under the array's name.
  template <class T, size_t N>
  void operator()(const char* name, std::array<T, N>& v) {
    for (auto& e : v) (*this)(name, e);
  }
};

// Each member as (name, printable value), in visiting order, to compare two records by member.
struct Collector {
  std::vector<std::pair<std::string, std::string>> out;
  template <class T>
  void operator()(const char* name, const T& v) {
    std::ostringstream s;
    print(s, v);
    out.emplace_back(name, s.str());
  }
  // Strings are bracketed so an empty string still prints as something distinct. Floats print by
  // bit pattern so the comparison is exact, and bool and int16_t print as numbers. Anything else
  // is a container whose elements each end with ';'.
  template <class T>
  static void print(std::ostream& s, const T& v) {
    if constexpr (std::is_same_v<T, std::string>) {
      s << '[' << v << ']';
    } else if constexpr (std::is_same_v<T, float>) {
      uint32_t bits;
      std::memcpy(&bits, &v, 4);
      s << bits;
    } else if constexpr (std::is_arithmetic_v<T>) {
      s << static_cast<int>(v);
    } else {
      for (const auto& e : v) print(s, e), s << ';';
    }
  }
};

// Flattens a record into its visited members; two records compare equal when these lists do.
std::vector<std::pair<std::string, std::string>> members(const HANDOVER& h) {
  Collector c;
  visit_handover(h, c);
  return c.out;
}

// A default record with Filler applied to every member the walk reaches.
HANDOVER filled() {
  HANDOVER h;
  visit_handover(h, Filler{});
  return h;
}

// Stops if the member counts differ, and otherwise reports each differing member by its name.
void expect_same(const HANDOVER& a, const HANDOVER& b) {
  const auto ma = members(a), mb = members(b);
  ASSERT_EQ(ma.size(), mb.size());
  for (size_t i = 0; i < ma.size(); ++i) EXPECT_EQ(ma[i], mb[i]) << ma[i].first;
}

// Without this check, a member the filler left at its default would pass the round trip even if
// the image dropped it.
TEST(HandoverImage, FillerChangesEveryMember) {
  const auto def = members(HANDOVER{}), fill = members(filled());
  ASSERT_EQ(def.size(), fill.size());
  for (size_t i = 0; i < def.size(); ++i) EXPECT_NE(def[i], fill[i]) << def[i].first;
}

TEST(HandoverImage, CarriesEveryMember) {
  const HANDOVER sent = filled();
  HANDOVER got;
  std::string why;
  ASSERT_TRUE(deserialize_handover(serialize_handover(sent), got, &why)) << why;
  expect_same(got, sent);
}

// The number of members of an aggregate (a base class counts as one): the most initializers
// T{...} takes.
struct AnyMember {
  // Converts to a reference of any type, so it can stand in for a member of any kind. It is only
  // declared, because it appears only inside requires checks, which are never evaluated.
  template <class T>
  operator T&() const;
};
// Adds one AnyMember at a time while T{...} still compiles. For a struct with a base and two
// members, T{x,x,x} works and T{x,x,x,x} does not, giving 3.
template <class T, class... A>
constexpr size_t member_count(A... a) {
  if constexpr (requires { T{a..., AnyMember{}}; })
    return member_count<T>(a..., AnyMember{});
  else
    return sizeof...(A);
}

// Counts visits, whatever the kind of member.
struct WalkCounter {
  size_t n = 0;
  template <class T>
  void operator()(const char*, const T&) {
    ++n;
  }
};

// A member declared beside the tables, or missing from a hand-written walk, is never carried:
// the walk must reach as many members as each struct has.
TEST(HandoverImage, WalkReachesEveryDeclaredMember) {
  const HANDOVER h;
  WalkCounter ft, sink, all;
  visit_fieldtable(h.FT, ft);
  visit_printer_sink(h.PRINTERS[0], sink);
  visit_handover(h, all);
  EXPECT_EQ(ft.n, member_count<FIELDTABLE>());
  EXPECT_EQ(sink.n, member_count<PrinterSink>());
  // The walk takes the field table and each of the three printer sinks member by member.
  const size_t settings = member_count<SETTINGS>() - 1 + 3 * sink.n;
  const size_t own = member_count<HANDOVER>() - 1 - 1 + ft.n;  // less the base and FT
  EXPECT_EQ(all.n, settings + own);
}

// The version is little-endian: its low byte 1 sits right after the signature, and the high byte
// is 0.
TEST(HandoverImage, StartsWithSignatureAndVersion) {
  const std::string image = serialize_handover(HANDOVER{});
  EXPECT_EQ(image.substr(0, 10), "TCHANDOVER");
  EXPECT_EQ(image[10], static_cast<char>(HANDOVER_VERSION));
  EXPECT_EQ(image[11], 0);
}

// Offsets in the image of a filled record: the header, then STARTMARK, then KEY_SAVE.
constexpr size_t kHeaderSize = 10 + 2 + 4;
// STARTMARK, a boolean, is the first member after the header, so patching this byte exercises the
// boolean check.
constexpr size_t kStartmark = kHeaderSize;

// CTRLPREFIX, the first string, holds "v18": the filler counted the 17 keys before it.
size_t offset_of_first_string(const std::string& image) { return image.find("v18") - 4; }

TEST(HandoverImage, RefusesMalformedImages) {
  const HANDOVER sent = filled();
  const std::string good = serialize_handover(sent);
  const size_t str = offset_of_first_string(good);
  // "v18" plus the six binary bytes makes 9, so the length field reads 09 00 00 00; this also
  // confirms the offset, which is 4 bytes before the text.
  ASSERT_EQ(good.substr(str, 4), std::string("\x09\0\0\0", 4));
  auto patched = [&](size_t at, std::string bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  std::string other_layout = good;
  // Byte 12 is the first fingerprint byte, after the 10-byte signature and the 2-byte version.
  other_layout[12] ^= 1;
  struct Case {
    const char* what;
    std::string image;
    const char* reason;
  } cases[] = {
      {"empty", "", "bad signature"},
      {"other signature", patched(0, "XCHANDOVER"), "bad signature"},
      {"signature only", good.substr(0, 10), "truncated"},
      {"newer version", patched(10, std::string("\x02\x00", 2)), "unsupported version 2"},
      {"other member list", other_layout, "layout differs"},
      {"boolean 2", patched(kStartmark, "\x02"), "bad boolean in STARTMARK"},
      {"string longer than the image", patched(str, "\xff\xff\xff\x7f"), "truncated at CTRLPREFIX"},
      {"trailing byte", good + '\0', "trailing bytes"},
      {"over the size limit", good + std::string(HANDOVERMAX, '\0'), "image too large"},
  };
  for (const auto& c : cases) {
    // got starts equal to sent, so any partial write into it would show up as a difference.
    HANDOVER got = sent;
    std::string why;
    EXPECT_FALSE(deserialize_handover(c.image, got, &why)) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    expect_same(got, sent);  // untouched
  }
}

TEST(HandoverImage, RefusesAHugeListCountWithoutAllocating) {
  HANDOVER h;
  // One short element gives a known place to find the count.
  h.DRIVES = {"C=/x"};
  const std::string good = serialize_handover(h);
  // The 4 bytes before the text are the element's length, and the 4 before those are the list's
  // count.
  const size_t at = good.find("C=/x") - 8;  // the count, then the element's length
  std::string bad = good;
  // A count of 0xFFFFFFFF exceeds left()/4, so the reader fails before creating any element.
  bad.replace(at, 4, "\xff\xff\xff\xff");
  std::string why;
  EXPECT_FALSE(deserialize_handover(bad, h, &why));
  EXPECT_NE(why.find("truncated at DRIVES"), std::string::npos) << why;
}

TEST(HandoverImage, RefusesEveryTruncation) {
  const std::string good = serialize_handover(filled());
  HANDOVER got;
  // Every proper prefix must be refused, from the empty one through header-only ones up to one
  // byte short.
  for (size_t len = 0; len < good.size(); ++len) {
    std::string why;
    ASSERT_FALSE(deserialize_handover(std::string_view(good).substr(0, len), got, &why)) << len;
  }
}

// A memory file holding bytes, rewound, as exec_program leaves it.
int memory_file(const std::string& bytes) {
  // Created without MFD_CLOEXEC, as in exec_program.
  const int fd = ::memfd_create("test-handover", 0);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

// F_GETFD returns -1 for a descriptor that is not open.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

class ReceiveHandover : public ::testing::Test {
 protected:
  // The variable is unset after each test so no later test inherits a descriptor number.
  void TearDown() override { ::unsetenv("TC_HANDOVER_FD"); }
  static void point_at(const std::string& fd) { ::setenv("TC_HANDOVER_FD", fd.c_str(), 1); }
};

TEST_F(ReceiveHandover, NoneWithoutTheVariable) {
  ::unsetenv("TC_HANDOVER_FD");
  HANDOVER h;
  EXPECT_EQ(receive_handover(h, nullptr), Received::None);
}

TEST_F(ReceiveHandover, ReadsTheMemoryFileClosesItAndUnsetsTheVariable) {
  const HANDOVER sent = filled();
  const int fd = memory_file(serialize_handover(sent));
  ::lseek(fd, 100, SEEK_SET);  // the whole file counts, wherever its offset stands
  point_at(std::to_string(fd));
  HANDOVER got;
  std::string why;
  ASSERT_EQ(receive_handover(got, &why), Received::Ok) << why;
  expect_same(got, sent);
  EXPECT_FALSE(is_open(fd));
  EXPECT_EQ(std::getenv("TC_HANDOVER_FD"), nullptr);
}

TEST_F(ReceiveHandover, RefusesWhatIsNotAHandover) {
  int pipefd[2];
  ASSERT_EQ(::pipe(pipefd), 0);
  // The signature and one byte of the two-byte version, so reading the version runs out of bytes.
  const int bad_image = memory_file("TCHANDOVER\x01");
  ::close(pipefd[1]);
  const int closed = pipefd[1];  // nothing opened after this may take the number again
  struct Case {
    std::string env;
    const char* reason;
    int closes;  // the descriptor the reader must have closed, or -1
  } cases[] = {
      {"", "bad descriptor", -1},
      {"abc", "bad descriptor", -1},
      {"12x", "bad descriptor", -1},
      {"99999999999999", "bad descriptor", -1},
      {"1", "bad descriptor", -1},
      {std::to_string(closed), "not open", -1},
      {std::to_string(pipefd[0]), "not a memory file", pipefd[0]},
      {std::to_string(bad_image), "truncated", bad_image},
  };
  // Each case must leave the variable unset. Numbers rejected before fstat are never closed, which
  // the final check on standard output confirms for "1".
  for (const auto& c : cases) {
    point_at(c.env);
    HANDOVER h;
    std::string why;
    EXPECT_EQ(receive_handover(h, &why), Received::Malformed) << c.env;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.env << ": " << why;
    EXPECT_EQ(std::getenv("TC_HANDOVER_FD"), nullptr) << c.env;
    if (c.closes >= 0) {
      EXPECT_FALSE(is_open(c.closes)) << c.env;
    }
  }
  EXPECT_TRUE(is_open(STDOUT_FILENO));
}

// The test binary is expected to be named common_tests.
TEST(ProgramDir, IsTheDirectoryOfThisExecutable) {
  const std::string dir = program_dir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(std::filesystem::equivalent(dir + "common_tests", "/proc/self/exe"));
}

TEST(ProgramExists, FindsOnlyExecutablesInTheProgramDirectory) {
  EXPECT_TRUE(program_exists("common_tests"));
  // The probe must be installed beside the test binary.
  EXPECT_TRUE(program_exists("tc-handover-probe"));
  EXPECT_FALSE(program_exists("tc-no-such-program"));
  EXPECT_FALSE(program_exists(""));
  EXPECT_FALSE(program_exists("."));
  EXPECT_FALSE(program_exists("../bin/common_tests"));
}

// Counts the entries of /proc/self/fd. The iterator's own descriptor is included each time, so
// counts taken this way stay comparable.
size_t open_descriptors() {
  return static_cast<size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

TEST(ExecProgram, ThrowsFileNotFoundForAMissingProgramAndCleansUp) {
  const size_t before = open_descriptors();
  // The last two names fail the bare-name check before any descriptor exists; the first reaches
  // execv and must close its memory file.
  for (const std::string name : {"tc-no-such-program", "../bin/common_tests", ""}) {
    try {
      exec_program(HANDOVER{}, name);
    } catch (const TcError& e) {
      EXPECT_EQ(e.number(), ERR_FILE_NOT_FOUND) << name;
      EXPECT_EQ(e.operation(), OP_START_PROGRAM) << name;
    }
    EXPECT_EQ(std::getenv("TC_HANDOVER_FD"), nullptr) << name;
    EXPECT_EQ(open_descriptors(), before) << name;
  }
}

// Starts the probe through exec_program in a child and returns what it wrote and its status.
std::pair<std::string, int> run_probe(const HANDOVER& h) {
  int out[2];
  if (::pipe(out) != 0) return {"", -1};
  const pid_t pid = ::fork();
  // In the child, stdout goes into the pipe, so whatever the probe writes reaches the parent.
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    // If exec_program throws, the child leaves with status 127 through _exit, which skips the exit
    // handlers of its forked copy of the test process.
    try {
      exec_program(h, "tc-handover-probe");
    } catch (...) {
    }
    ::_exit(127);
  }
  ::close(out[1]);
  // The parent closed its write end first, so read returns 0 once the probe's end of the pipe is
  // closed.
  std::string got;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(out[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // -1 when the child did not exit normally.
  return {got, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The probe's output is parsed as an image, so it must match what was sent, member by member.
TEST(ExecProgram, HandsEveryMemberToTheStartedProgram) {
  const HANDOVER sent = filled();
  const auto [image, status] = run_probe(sent);
  ASSERT_EQ(status, 0);
  HANDOVER got;
  std::string why;
  ASSERT_TRUE(deserialize_handover(image, got, &why)) << why;
  expect_same(got, sent);
}

}  // namespace
}  // namespace tc
