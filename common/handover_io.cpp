// The byte image of HANDOVER and its trip across exec() in an anonymous memory file.
#include "common/handover_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#include "common/errors.h"

namespace tc {

namespace {

// True only for std::array, of any element type and length; Fingerprint, Writer and Reader use it
// to handle arrays element by element.
template <class T>
struct is_std_array : std::false_type {};
template <class T, std::size_t N>
struct is_std_array<std::array<T, N>> : std::true_type {};

// Folds every member's name, kind and array size into one number, so that programs from builds
// with a different HANDOVER refuse each other's image instead of misreading it.
class Fingerprint {
 public:
  // Called once for each leaf member that visit_handover reaches. It mixes the member's name, then
  // a tag for its kind, and for arrays the element kind and the length N. Renaming, retyping,
  // reordering or resizing a member therefore changes the result; a kind not listed mixes its name
  // only.
  template <class T>
  void operator()(const char* name, const T&) {
    mix(name);
    if constexpr (std::is_same_v<T, bool>) {
      mix("b");
    } else if constexpr (std::is_same_v<T, int16_t>) {
      mix("i16");
    } else if constexpr (std::is_same_v<T, float>) {
      mix("f32");
    } else if constexpr (std::is_same_v<T, std::string>) {
      mix("s");
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
      mix("vs");
    } else if constexpr (is_std_array<T>::value) {
      // Any array whose elements are not strings is tagged ai16, and the length is mixed as
      // decimal text, e.g. "4" for N = 4.
      mix(std::is_same_v<typename T::value_type, std::string> ? "as" : "ai16");
      mix(std::to_string(std::tuple_size_v<T>));
    }
  }
  uint32_t value() const { return hash_; }

 private:
  // Each byte is xored in and the hash is then multiplied by the constant. The extra 0xFF step
  // after each text marks its end, so "ab" followed by "c" feeds a different sequence than "a"
  // followed by "bc".
  void mix(std::string_view text) {
    for (unsigned char c : text) hash_ = (hash_ ^ c) * 16777619u;
    hash_ = (hash_ ^ 0xFFu) * 16777619u;
  }
  uint32_t hash_ = 2166136261u;
};

// A default record is walked only for its names and types, and the values are ignored. Programs
// built from the same member tables therefore compute the same number.
uint32_t layout_fingerprint() {
  HANDOVER h;
  Fingerprint fp;
  visit_handover(h, fp);
  return fp.value();
}

// Appends the image to the caller's string in little-endian order. It is the visitor that
// serialize_handover passes to visit_handover, and it has no failure path of its own.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void u8(uint8_t v) { out_ += static_cast<char>(v); }
  // Low byte first: 0x0102 appends 0x02 then 0x01; u32 likewise writes its low half first.
  void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  }
  // Strings are length-prefixed rather than terminated, so a string holding NUL or any other byte
  // travels unchanged.
  void str(const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    out_ += s;
  }

  template <class T>
  void operator()(const char*, const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
      u8(v ? 1 : 0);
    } else if constexpr (std::is_same_v<T, int16_t>) {
      // The cast keeps the two's-complement bit pattern: -1 is written as FF FF and reads back as
      // -1.
      u16(static_cast<uint16_t>(v));
    } else if constexpr (std::is_same_v<T, float>) {
      u32(std::bit_cast<uint32_t>(v));
    } else if constexpr (std::is_same_v<T, std::string>) {
      str(v);
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
      u32(static_cast<uint32_t>(v.size()));
      for (const auto& s : v) str(s);
    } else if constexpr (is_std_array<T>::value) {
      // Elements are written with an empty name and no count; the length is fixed by the type and
      // checked through the fingerprint.
      for (const auto& e : v) (*this)("", e);
    } else {
      // The condition depends on T, so the assertion fires only when a member of an unlisted kind
      // is actually visited.
      static_assert(sizeof(T) == 0, "HANDOVER member of a kind the image cannot carry");
    }
  }

 private:
  std::string& out_;
};

// Reads what Writer wrote; after the first failure it reads nothing more and keeps the reason.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }
  size_t left() const { return in_.size(); }
  void fail(std::string why) {
    if (ok()) why_ = std::move(why);
  }

  // Hands out the next n bytes as a view into the input and consumes them. A request beyond what
  // is left fails with the name of the member being read, and nothing is consumed.
  bool bytes(size_t n, std::string_view& out) {
    if (!ok()) return false;
    if (n > in_.size()) {
      fail("truncated at " + where_);
      return false;
    }
    out = in_.substr(0, n);
    in_.remove_prefix(n);
    return true;
  }
  // Assembles n little-endian bytes from the last one down, so 02 01 gives 0x0102. It returns 0 on
  // failure, so callers check ok() afterwards rather than the value.
  uint32_t uint(size_t n) {
    std::string_view b;
    if (!bytes(n, b)) return 0;
    uint32_t v = 0;
    for (size_t i = n; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(b[i]);
    return v;
  }
  // The length is checked against the remaining bytes before anything is copied, so a forged
  // length of 0x7FFFFFFF fails without allocating. After a failed length read, bytes() refuses at
  // once and s stays unchanged.
  void str(std::string& s) {
    const uint32_t len = uint(4);
    std::string_view b;
    if (bytes(len, b)) s.assign(b);
  }

  template <class T>
  void operator()(const char* name, T& v) {
    if (!ok()) return;
    // Only named calls move where_, so a failure inside an array element is reported under the
    // array's name.
    if (*name) where_ = name;
    if constexpr (std::is_same_v<T, bool>) {
      const uint32_t b = uint(1);
      if (b > 1) fail("bad boolean in " + where_);
      // On a failed read b is 0 and v becomes false; deserialize_handover then discards the whole
      // record.
      v = b == 1;
    } else if constexpr (std::is_same_v<T, int16_t>) {
      v = static_cast<int16_t>(static_cast<uint16_t>(uint(2)));
    } else if constexpr (std::is_same_v<T, float>) {
      v = std::bit_cast<float>(uint(4));
    } else if constexpr (std::is_same_v<T, std::string>) {
      str(v);
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
      const uint32_t count = uint(4);
      // Every element takes at least its 4-byte length, so a count beyond that is a lie.
      if (count > left() / 4) fail("truncated at " + where_);
      // The list is cleared only after its count passed the check, and filling stops at the first
      // failed string.
      v.clear();
      for (uint32_t i = 0; i < count && ok(); ++i) str(v.emplace_back());
    } else if constexpr (is_std_array<T>::value) {
      for (auto& e : v) (*this)("", e);
    } else {
      static_assert(sizeof(T) == 0, "HANDOVER member of a kind the image cannot carry");
    }
  }

 private:
  std::string_view in_;
  std::string where_ = "start";
  std::string why_;
};

// Environment variable that carries the descriptor number from exec_program to receive_handover.
constexpr const char* HANDOVER_ENV = "TC_HANDOVER_FD";

// Accepts only a nonempty run of decimal digits. It stops as soon as the value exceeds INT_MAX, so
// "9999999999" is refused at its tenth digit.
std::optional<int> parse_fd(const char* text) {
  if (!*text) return std::nullopt;
  long fd = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    fd = fd * 10 + (*p - '0');
    if (fd > INT_MAX) return std::nullopt;
  }
  return static_cast<int>(fd);
}

// Loops over partial writes and retries after EINTR; a return of 0 counts as failure, so the loop
// cannot spin.
bool write_all(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// The header comes first (signature, version, fingerprint), then every member;
// deserialize_handover checks all three header parts before reading any member.
std::string serialize_handover(const HANDOVER& h) {
  std::string out(HANDOVER_SIGNATURE);
  Writer w(out);
  w.u16(HANDOVER_VERSION);
  w.u32(layout_fingerprint());
  visit_handover(h, w);
  return out;
}

bool deserialize_handover(std::string_view bytes, HANDOVER& h, std::string* why) {
  auto refuse = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  // Checked before any reading, so an oversized image is refused without parsing any of it.
  if (bytes.size() > HANDOVERMAX) return refuse("image too large");
  Reader r(bytes);
  std::string_view sig;
  if (!r.bytes(HANDOVER_SIGNATURE.size(), sig) || sig != HANDOVER_SIGNATURE)
    return refuse("bad signature");
  // The version is compared before the fingerprint, so an image of another version reports its
  // number rather than a layout mismatch.
  const uint32_t version = r.uint(2);
  if (!r.ok()) return refuse(r.why());
  if (version != HANDOVER_VERSION) return refuse("unsupported version " + std::to_string(version));
  const uint32_t fingerprint = r.uint(4);
  if (!r.ok()) return refuse(r.why());
  if (fingerprint != layout_fingerprint()) return refuse("layout differs from this program's");

  // Members go into a fresh record and reach h only after every check has passed, which keeps h
  // untouched on any refusal.
  HANDOVER read;
  visit_handover(read, r);
  if (!r.ok()) return refuse(r.why());
  if (r.left() != 0) return refuse("trailing bytes");
  h = std::move(read);
  return true;
}

Received receive_handover(HANDOVER& h, std::string* why) {
  auto malformed = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return Received::Malformed;
  };
  const char* env = std::getenv(HANDOVER_ENV);
  if (!env) return Received::None;
  // The variable is unset right after the parse and before any check. Every return past this point
  // therefore leaves it unset, and later exec calls do not inherit it.
  const auto fd = parse_fd(env);
  ::unsetenv(HANDOVER_ENV);
  // The standard streams are never a hand-over; leave them open.
  if (!fd || *fd <= STDERR_FILENO)
    return malformed("bad descriptor in " + std::string(HANDOVER_ENV));

  // A failed fstat means the number names no open descriptor; nothing is closed then.
  struct stat st {};
  if (::fstat(*fd, &st) != 0) return malformed("hand-over descriptor is not open");
  std::string bytes;
  std::string failure;
  // A memory file from memfd_create reports itself as a regular file. A pipe is refused here but
  // is still closed below.
  if (!S_ISREG(st.st_mode)) {
    failure = "hand-over descriptor is not a memory file";
  } else {
    char buf[65536];
    for (;;) {
      // Reading at the count read so far ignores the descriptor's own offset, so the whole file is
      // read even if its offset was moved.
      const ssize_t n = ::pread(*fd, buf, sizeof buf, static_cast<off_t>(bytes.size()));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        failure = std::string("hand-over unreadable: ") + std::strerror(errno);
        break;
      }
      if (n == 0) break;
      bytes.append(buf, static_cast<size_t>(n));
      // Reading stops once past the limit, so at most one buffer beyond HANDOVERMAX is held.
      if (bytes.size() > HANDOVERMAX) {
        failure = "image too large";
        break;
      }
    }
  }
  ::close(*fd);
  // The descriptor has already been closed on every path that got past fstat, whether reading
  // failed or not.
  if (!failure.empty()) return malformed(std::move(failure));
  std::string reason;
  if (!deserialize_handover(bytes, h, &reason)) return malformed(std::move(reason));
  return Received::Ok;
}

std::string program_dir() {
  // readlink writes no terminating NUL and truncates silently, so a result that fills the whole
  // buffer is treated as a failure.
  std::string path(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size())
    throw TcError(ERR_PATH_ACCESS, OP_START_PROGRAM, "cannot find the program directory");
  path.resize(static_cast<size_t>(n));
  // Keeps everything up to and including the last slash: /opt/tc/bin/tc-main gives /opt/tc/bin/.
  path.resize(path.rfind('/') + 1);
  return path;
}

namespace {
// A bare program name: anything with a slash would reach outside the program directory.
bool plain_name(const std::string& program) {
  // "." and ".." are rejected too, since they name the directory itself or its parent rather than
  // a program.
  return !program.empty() && program.find('/') == std::string::npos && program != "." &&
         program != "..";
}
}  // namespace

bool program_exists(const std::string& program) {
  if (!plain_name(program)) return false;
  std::string path;
  try {
    // A TcError from program_dir becomes a plain false here.
    path = program_dir() + program;
  } catch (const TcError&) {
    return false;
  }
  struct stat st {};
  // stat follows symbolic links, so a link to an executable regular file counts.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

void exec_program(const HANDOVER& h, const std::string& program) {
  // An empty name, "." or "..", or a name with a slash is reported as not found before any
  // descriptor is created.
  if (!plain_name(program)) throw TcError(ERR_FILE_NOT_FOUND, OP_START_PROGRAM, program);
  const std::string path = program_dir() + program;
  const std::string image = serialize_handover(h);

  // Without MFD_CLOEXEC: the descriptor must survive into the started program.
  const int fd = ::memfd_create("tc-handover", 0);
  if (fd < 0) throw TcError(ERR_PATH_ACCESS, OP_START_PROGRAM, std::strerror(errno));
  // The file is rewound so the started program finds the image from its start.
  if (!write_all(fd, image) || ::lseek(fd, 0, SEEK_SET) != 0) {
    // Saved before close, which may change errno.
    const int err = errno;
    ::close(fd);
    throw TcError(ERR_PATH_ACCESS, OP_START_PROGRAM, std::strerror(err));
  }
  ::setenv(HANDOVER_ENV, std::to_string(fd).c_str(), 1);
  std::fflush(nullptr);  // buffered output would be lost with the process image
  // argv[0] is the bare program name. execv passes the current environment, which now carries the
  // descriptor number.
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
  ::execv(path.c_str(), argv);

  // execv returns only on failure; errno is saved because close and unsetenv may change it.
  const int err = errno;
  ::close(fd);
  ::unsetenv(HANDOVER_ENV);
  // ENOENT or ENOTDIR mean the program is missing. Any other error, e.g. EACCES for a file without
  // execute permission, is reported as ERR_PATH_ACCESS.
  throw TcError(err == ENOENT || err == ENOTDIR ? ERR_FILE_NOT_FOUND : ERR_PATH_ACCESS,
                OP_START_PROGRAM, program + ": " + std::strerror(err));
}

}  // namespace tc
