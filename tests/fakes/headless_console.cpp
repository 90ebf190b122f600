// Scripted keys and a fake clock for headless screen tests.
#include "tests/fakes/headless_console.h"

#include "ui/cp437.h"

namespace tc {

namespace {
// Months are 1-based here (kDays[m - 1]), and February follows the Gregorian leap rule: 2024 and
// 2000 give 29 days, 1900 gives 28.
int days_in_month(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return kDays[m - 1];
}
}  // namespace

void FakeClock::advance_ms(int ms) {
  // Flattens the time of day to milliseconds and adds ms, then carries each whole day into the
  // date. For example, 23:59:59.90 plus 200 ms is 86,400,100 ms, so the day moves on and 100 ms
  // are left over.
  long total = ((static_cast<long>(t.hour) * 60 + t.minute) * 60 + t.second) * 1000L +
               t.centisecond * 10L + ms;
  constexpr long kDay = 24L * 3600 * 1000;
  while (total >= kDay) {
    total -= kDay;
    if (++t.day > days_in_month(t.year, t.month)) {
      t.day = 1;
      if (++t.month > 12) {
        t.month = 1;
        ++t.year;
      }
    }
  }
  // The 100 ms left over give centisecond 10, so the time becomes 00:00:00.10; any part of a
  // centisecond is dropped.
  t.centisecond = static_cast<int>(total % 1000 / 10);
  total /= 1000;
  t.second = static_cast<int>(total % 60);
  t.minute = static_cast<int>(total / 60 % 60);
  t.hour = static_cast<int>(total / 3600);
}

namespace {
// The mark pause() queues: no keyboard sends a key without a character or a scan code.
bool is_pause(const RawKey& k) { return k.ch == 0 && k.scan == 0; }
}  // namespace

bool HeadlessConsole::read_key(RawKey& key) {
  // A pause mark at the front makes this report no key until wait_input takes the mark off, so the
  // keys behind it stay hidden from a screen that only polls.
  if (keys.empty() || is_pause(keys.front())) return false;
  key = keys.front();
  keys.pop_front();
  // Any key read resets the count, so idle_limit counts empty waits in a row.
  idle_waits = 0;
  return true;
}

void HeadlessConsole::wait_input(int max_ms) {
  // Waiting is where the pause mark is taken off; it returns without moving the clock.
  if (!keys.empty() && is_pause(keys.front())) {
    keys.pop_front();
    return;
  }
  // With keys queued it returns at once; only an empty queue moves the fake clock by max_ms, and
  // more than idle_limit such waits in a row throw ScriptExhausted.
  if (!keys.empty()) return;
  clk.advance_ms(max_ms);
  if (++idle_waits > idle_limit) throw ScriptExhausted();
}

// c is a 1-based column.
std::string HeadlessConsole::text(int r, int c, int n) const {
  return cp437_to_utf8(
      screen_.row_text(r).substr(static_cast<size_t>(c - 1), static_cast<size_t>(n)));
}

void HeadlessConsole::type(const std::string& text) {
  for (unsigned char c : text) keys.push_back(RawKey{c, 0});
}

void HeadlessConsole::pause() { keys.push_back(RawKey{0, 0}); }

// Codes of 256 and above become extended keys with no character (300 gives scan code 44); a code
// of 0 queues the same mark as pause().
void HeadlessConsole::press(int code) {
  if (code >= 256)
    keys.push_back(RawKey{0, static_cast<uint8_t>(code - 256)});
  else
    keys.push_back(RawKey{static_cast<uint8_t>(code), 0});
}

}  // namespace tc
