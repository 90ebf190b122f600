// tc-query: evaluates a formula on a record, or lists the records a search finds, from the shell.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "query/query.h"

namespace {

constexpr const char* USAGE =
    "usage: tc-query eval DIR NAME RECNO FORMULA [--field N]\n"
    "       tc-query find DIR NAME CRITERIA\n";

tc::DateTime clock_now() {
  const auto t = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&secs, &tm);
  const auto cs =
      std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000 /
      10;
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,          tm.tm_hour,
          tm.tm_min,         tm.tm_sec,     static_cast<int>(cs)};
}

// Writes all of s to standard output; false when it cannot.
bool write_out(std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    s.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool whole_number(const char* s, long long& n) {
  char* end = nullptr;
  errno = 0;
  n = std::strtoll(s, &end, 10);
  return errno == 0 && end != s && *end == '\0';
}

int finish(const tc::QueryOutcome& r) {
  if (r.status != tc::QUERY_OK) std::fprintf(stderr, "tc-query: %s\n", r.message.c_str());
  return r.status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "eval" && (argc == 6 || argc == 8)) {
    long long recno = 0, field = 0;
    if (!whole_number(argv[4], recno) ||
        (argc == 8 &&
         (std::string(argv[6]) != "--field" || !whole_number(argv[7], field) || field < 1))) {
      std::fputs(USAGE, stderr);
      return tc::QUERY_FAILED;
    }
    std::string out;
    const tc::QueryOutcome r = tc::query_eval(tc::host_files(), argv[2], argv[3], recno, argv[5],
                                              static_cast<int>(field), clock_now(), out);
    if (r.status == tc::QUERY_OK && !write_out(out + "\n")) return tc::QUERY_FAILED;
    return finish(r);
  }
  if (cmd == "find" && argc == 5) {
    bool ok = true;
    const tc::QueryOutcome r =
        tc::query_find(tc::host_files(), argv[2], argv[3], argv[4], clock_now(),
                       [&](std::string_view s) { ok = ok && write_out(s); });
    if (!ok) return tc::QUERY_FAILED;
    return finish(r);
  }
  std::fputs(USAGE, stderr);
  return tc::QUERY_FAILED;
}
