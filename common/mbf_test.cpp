// Tests of MBF singles: known byte patterns, range limits, sweeps over record numbers and floats.
#include "common/mbf.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace tc {
namespace {

struct Case {
  float value;
  MbfSingle bytes;
};

TEST(Mbf, KnownPatternsBothWays) {
  const Case cases[] = {
      {1.0f, {0x00, 0x00, 0x00, 0x81}},         {-1.0f, {0x00, 0x00, 0x80, 0x81}},
      {32767.0f, {0x00, 0xfe, 0x7f, 0x8f}},     {-32767.0f, {0x00, 0xfe, 0xff, 0x8f}},
      {0.0f, {0x00, 0x00, 0x00, 0x00}},         {2.0f, {0x00, 0x00, 0x00, 0x82}},
      {3.0f, {0x00, 0x00, 0x40, 0x82}},         {0.5f, {0x00, 0x00, 0x00, 0x80}},
      {300.0f, {0x00, 0x00, 0x16, 0x89}},       {32768.0f, {0x00, 0x00, 0x00, 0x90}},
      {16777215.0f, {0xff, 0xff, 0x7f, 0x98}},  {16777216.0f, {0x00, 0x00, 0x00, 0x99}},
      {-16777216.0f, {0x00, 0x00, 0x80, 0x99}}, {0.1f, {0xcd, 0xcc, 0x4c, 0x7d}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto m = float_to_mbf(c.value);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(*m, c.bytes);
    EXPECT_EQ(mbf_to_float(c.bytes), c.value);
  }
}

TEST(Mbf, ZeroExponentIsZeroWhateverTheMantissa) {
  EXPECT_EQ(mbf_to_float({0xff, 0xff, 0xff, 0x00}), 0.0f);
  EXPECT_EQ(*float_to_mbf(-0.0f), (MbfSingle{0, 0, 0, 0}));
}

TEST(Mbf, RangeLimits) {
  const float two127 = std::ldexp(1.0f, 127);
  EXPECT_FALSE(float_to_mbf(two127).has_value());
  EXPECT_FALSE(float_to_mbf(-two127).has_value());
  EXPECT_FALSE(float_to_mbf(std::numeric_limits<float>::infinity()).has_value());
  EXPECT_FALSE(float_to_mbf(std::numeric_limits<float>::quiet_NaN()).has_value());

  const float below = std::nextafter(two127, 0.0f);
  EXPECT_EQ(*float_to_mbf(below), (MbfSingle{0xff, 0xff, 0x7f, 0xff}));
  EXPECT_EQ(mbf_to_float({0xff, 0xff, 0x7f, 0xff}), below);

  // The smallest MBF value is 2^-128; anything smaller has no exponent left and becomes 0.
  const float smallest = std::ldexp(1.0f, -128);
  EXPECT_EQ(*float_to_mbf(smallest), (MbfSingle{0, 0, 0, 0x01}));
  EXPECT_EQ(mbf_to_float({0, 0, 0, 0x01}), smallest);
  EXPECT_EQ(*float_to_mbf(std::ldexp(1.0f, -129)), (MbfSingle{0, 0, 0, 0}));
}

// Independent of the converter: a whole number n of b significant bits is 0.1... x 2^b.
MbfSingle expected_for_whole(int64_t n) {
  const uint64_t a = static_cast<uint64_t>(n < 0 ? -n : n);
  const int width = std::bit_width(a);
  const uint64_t aligned = width <= 24 ? a << (24 - width) : a >> (width - 24);
  const auto stored = static_cast<uint32_t>(aligned & 0x7fffff);
  return {static_cast<uint8_t>(stored), static_cast<uint8_t>(stored >> 8),
          static_cast<uint8_t>((stored >> 16) | (n < 0 ? 0x80 : 0)),
          static_cast<uint8_t>(128 + width)};
}

void expect_exact(int64_t v) {
  const auto m = float_to_mbf(static_cast<float>(v));
  if (!m || *m != expected_for_whole(v) || mbf_to_float(*m) != static_cast<float>(v))
    ADD_FAILURE() << "record number " << v;
}

TEST(Mbf, RecordNumbersAndTheirNegativesRoundTripExactly) {
  constexpr int64_t top = 16777216;
  // Every number at both ends of the range, a prime stride through the middle, and both
  // neighbours of every power of two, where the exponent changes.
  for (int64_t n = 1; n <= top; n += (n < 65536 || n > top - 65536) ? 1 : 61) {
    expect_exact(n);
    expect_exact(-n);
  }
  for (int64_t p = 2; p <= top; p *= 2)
    for (const int64_t n : {p - 1, p, p + 1})
      if (n <= top) {
        expect_exact(n);
        expect_exact(-n);
      }
}

TEST(Mbf, FloatsAcrossTheWholeRangeRoundTrip) {
  // Every 4099th bit pattern: all exponents, both signs, scattered mantissas.
  for (uint64_t bits = 0; bits <= 0xffffffffu; bits += 4099) {
    const float v = std::bit_cast<float>(static_cast<uint32_t>(bits));
    const auto m = float_to_mbf(v);
    const float a = std::fabs(v);
    if (!std::isfinite(v) || a >= std::ldexp(1.0f, 127)) {
      EXPECT_FALSE(m.has_value()) << bits;
      continue;
    }
    ASSERT_TRUE(m.has_value()) << bits;
    if (a < std::ldexp(1.0f, -128))
      EXPECT_EQ(mbf_to_float(*m), 0.0f) << bits;
    else
      EXPECT_EQ(mbf_to_float(*m), v) << bits;
  }
}

TEST(Mbf, TheBitMovingEncoderAgreesWithTheArithmeticOneEverywhere) {
  // Every 257th bit pattern, and both neighbours of every exponent's edges.
  auto same = [](uint32_t bits) {
    const float v = std::bit_cast<float>(bits);
    if (float_to_mbf(v) != float_to_mbf_computed(v)) ADD_FAILURE() << std::hex << bits;
  };
  for (uint64_t bits = 0; bits <= 0xffffffffu; bits += 257) same(static_cast<uint32_t>(bits));
  for (uint32_t e = 0; e < 256; ++e)
    for (uint32_t sign : {0u, 0x80000000u})
      for (uint32_t m : {0u, 1u, 0x400000u, 0x7fffffu}) same(sign | e << 23 | m);
}

TEST(Mbf, TheBytesDecoderAgreesWithTheArithmeticOneEverywhere) {
  // Every exponent byte with both signs and scattered mantissas, the tiny exponents included.
  for (uint32_t bits = 0; bits < (1u << 25); bits += 37) {
    const MbfSingle b{static_cast<uint8_t>(bits * 131), static_cast<uint8_t>(bits >> 9),
                      static_cast<uint8_t>(bits >> 1), static_cast<uint8_t>(bits >> 17)};
    EXPECT_EQ(std::bit_cast<uint32_t>(mbf_bytes_to_float(b.data())),
              std::bit_cast<uint32_t>(mbf_to_float(b)))
        << bits;
  }
}

}  // namespace
}  // namespace tc
