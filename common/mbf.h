// Microsoft Binary Format singles: the 4-byte record pointers of a LARGE index.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>

namespace tc {

// Four bytes in file order:
//
//   byte 0     byte 1     byte 2       byte 3
//   +----------+----------+-+--------+----------+
//   | mantissa | mantissa |s|mantissa| exponent |
//   | bits 0-7 | bits 8-15| | 16-22  | + 128    |
//   +----------+----------+-+--------+----------+
//
//   value = (-1)^s x 0.1mmm...m (binary: an implied 1, then the 23 stored bits) x 2^(exponent-128)
//   An exponent byte of 0 is the value 0, whatever the other bytes hold.
//
// Examples: 1 = 00 00 00 81, -1 = 00 00 80 81, 32767 = 00 fe 7f 8f, 0 = 00 00 00 00.
using MbfSingle = std::array<uint8_t, 4>;

// The MBF form of v, exact for every finite float of magnitude 2^-128 up to (not including)
// 2^127, which covers every whole number up to 16777216 and its negative; smaller magnitudes
// and -0 give 0; infinities, NaN and magnitudes from 2^127 up have no MBF form: nullopt.
// Inline: every entry written encodes one.
inline std::optional<MbfSingle> float_to_mbf(float v);

// float_to_mbf by arithmetic, for any float.
std::optional<MbfSingle> float_to_mbf_computed(float v);

// The value of an MBF single; exact for exponent bytes 3 to 255, the two smallest exponents
// (values below 2^-126) become the nearest float.
float mbf_to_float(const MbfSingle& b);

// mbf_to_float of four bytes in file order. Every record pointer has an exponent byte of 3 or
// more, where the MBF and IEEE forms differ only in where the sign sits and the exponent's
// bias, so the bits are moved rather than computed.
inline float mbf_bytes_to_float(const unsigned char* p) {
  if (p[3] < 3) return mbf_to_float({p[0], p[1], p[2], p[3]});
  const uint32_t bits = (static_cast<uint32_t>(p[2] & 0x80) << 24) |
                        (static_cast<uint32_t>(p[3] - 2) << 23) |
                        (static_cast<uint32_t>(p[2] & 0x7f) << 16) |
                        (static_cast<uint32_t>(p[1]) << 8) | p[0];
  return std::bit_cast<float>(bits);
}

inline std::optional<MbfSingle> float_to_mbf(float v) {
  // A normal float below 2^127 only moves its bits: the sign into byte 2, the exponent's bias
  // two higher. Every record pointer takes this way.
  const auto bits = std::bit_cast<uint32_t>(v);
  const uint32_t e = (bits >> 23) & 0xff;
  if (e >= 1 && e <= 253)
    return MbfSingle{static_cast<uint8_t>(bits & 0xff), static_cast<uint8_t>((bits >> 8) & 0xff),
                     static_cast<uint8_t>(((bits >> 16) & 0x7f) | ((bits >> 24) & 0x80)),
                     static_cast<uint8_t>(e + 2)};
  return float_to_mbf_computed(v);
}

}  // namespace tc
