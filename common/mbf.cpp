// Conversion between IEEE singles and Microsoft Binary Format singles.
#include "common/mbf.h"

#include <cmath>

namespace tc {

namespace {
constexpr int MBF_BIAS = 128;
constexpr uint32_t HIDDEN_BIT = 1u << 23;
}  // namespace

std::optional<MbfSingle> float_to_mbf_computed(float v) {
  if (!std::isfinite(v)) return std::nullopt;
  if (v == 0.0f) return MbfSingle{0, 0, 0, 0};
  int exp = 0;
  // v = f x 2^exp with 0.5 <= |f| < 1: exactly the MBF form 0.1mmm x 2^exp.
  const double f = std::frexp(static_cast<double>(std::fabs(v)), &exp);
  const int biased = exp + MBF_BIAS;
  if (biased > 255) return std::nullopt;
  if (biased < 1) return MbfSingle{0, 0, 0, 0};
  // A float carries 24 significant bits, so f x 2^24 is a whole number with bit 23 set.
  const auto mantissa = static_cast<uint32_t>(std::ldexp(f, 24));
  const uint32_t stored = mantissa & (HIDDEN_BIT - 1);
  const uint8_t sign = std::signbit(v) ? 0x80 : 0x00;
  return MbfSingle{static_cast<uint8_t>(stored & 0xff), static_cast<uint8_t>((stored >> 8) & 0xff),
                   static_cast<uint8_t>(((stored >> 16) & 0x7f) | sign),
                   static_cast<uint8_t>(biased)};
}

float mbf_to_float(const MbfSingle& b) {
  if (b[3] == 0) return 0.0f;
  const uint32_t mantissa = HIDDEN_BIT | (static_cast<uint32_t>(b[2] & 0x7f) << 16) |
                            (static_cast<uint32_t>(b[1]) << 8) | b[0];
  // Exact in double; the cast to float rounds only below the float's normal range.
  const double magnitude = std::ldexp(static_cast<double>(mantissa), b[3] - MBF_BIAS - 24);
  return static_cast<float>((b[2] & 0x80) != 0 ? -magnitude : magnitude);
}

}  // namespace tc
