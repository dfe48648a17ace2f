// The scanf-like argument reader: what each conversion accepts, where it leaves the read, that
// a failed conversion ends the read, and that it never looks past the end it was given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "script/ScanfReader.h"

namespace vt {
namespace {

ScanfReader Over(const std::string& text) { return ScanfReader(text.c_str(), text.size(), 0); }

struct IntCase {
  const char* text;
  bool ok;
  int32_t value;
  size_t position;  // where the read stands afterwards
};

TEST(ScanfReader, IntReadsLikeStrtol) {
  const IntCase cases[] = {
      {"42", true, 42, 2},
      {"  \t-17 x", true, -17, 6},
      {"+3", true, 3, 2},
      {"\r\n\r\n 8", true, 8, 6},  // line breaks are whitespace too
      {"12abc", true, 12, 2},
      {"0.5", true, 0, 1},
      {"99999999999", true, 2147483647, 11},
      {"-99999999999999999999999", true, -2147483647 - 1, 24},
      {"abc", false, -1, 0},
      {"-", false, -1, 0},
      {"", false, -1, 0},
      {"   \r\n", false, -1, 5},
  };
  for (const IntCase& c : cases) {
    std::string text = c.text;
    ScanfReader in = Over(text);
    int32_t value = -1;
    in.Int(value);
    EXPECT_EQ(in.converted(), c.ok ? 1 : 0) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    if (c.ok) {
      EXPECT_EQ(in.position(), c.position) << c.text;
    }
  }
}

TEST(ScanfReader, HexTakesAnOptionalPrefix) {
  const struct {
    const char* text;
    bool ok;
    uint32_t value;
    size_t position;
  } cases[] = {
      {"0x000000", true, 0, 8},     {"0xFF8000 1", true, 0xFF8000, 8},
      {"ff", true, 0xFF, 2},        {"0X1a", true, 0x1A, 4},
      {"0xg", true, 0, 1},  // the prefix needs a digit after it: the number is the "0"
      {"-1", true, 0xFFFFFFFFu, 2}, {"123456789ab", true, 0xFFFFFFFFu, 11},
      {"zz", false, 7, 0},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    ScanfReader in = Over(text);
    uint32_t value = 7;
    in.Hex(value);
    EXPECT_EQ(in.converted(), c.ok ? 1 : 0) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    if (c.ok) {
      EXPECT_EQ(in.position(), c.position) << c.text;
    }
  }
}

TEST(ScanfReader, DoubleReadsLikeStrtod) {
  const struct {
    const char* text;
    bool ok;
    double value;
    size_t position;
  } cases[] = {
      {"0.1", true, 0.1, 3},
      {" 10.5\t", true, 10.5, 5},
      {"-2.5E-1", true, -0.25, 7},
      {"+.5", true, 0.5, 3},
      {"1.", true, 1.0, 2},
      {"7", true, 7.0, 1},
      {"1e3x", true, 1000.0, 3},
      {"1e", true, 1.0, 1},  // an exponent letter without digits is not part of the
                             // number
      {"1e+", true, 1.0, 1},
      {"0x1p3", true, 8.0, 5},
      {"0x", true, 0.0, 1},
      {"1e999", true, HUGE_VAL, 5},
      {"-inf", true, -HUGE_VAL, 4},
      {"Infinity", true, HUGE_VAL, 8},
      {".", false, 3.0, 0},
      {"-.e1", false, 3.0, 0},
      {"x1", false, 3.0, 0},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    ScanfReader in = Over(text);
    double value = 3.0;
    in.Double(value);
    EXPECT_EQ(in.converted(), c.ok ? 1 : 0) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    if (c.ok) {
      EXPECT_EQ(in.position(), c.position) << c.text;
    }
  }
  std::string nan = "nan(1)x";
  ScanfReader in = Over(nan);
  double value = 0.0;
  in.Double(value);
  EXPECT_TRUE(std::isnan(value));
  EXPECT_EQ(in.position(), 6u);
}

TEST(ScanfReader, WordTakesTheWholeWordAndCutsWhatDoesNotFit) {
  std::string text = "\r\n  abcdefgh 5";
  ScanfReader in = Over(text);
  char small[4] = "zz";
  int32_t number = 0;
  in.Word(small).Int(number);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(number, 5);
  EXPECT_EQ(in.converted(), 2);
}

TEST(ScanfReader, AFailedConversionEndsTheRead) {
  std::string text = "black x 0.5 7";
  ScanfReader in = Over(text);
  char name[16] = {};
  int32_t start = -1;
  double speed = -1.0;
  int32_t offset = -1;
  in.Word(name).Int(start).Double(speed).Int(offset);
  EXPECT_TRUE(in.failed());
  EXPECT_EQ(in.converted(), 1);
  EXPECT_EQ(start, -1);
  EXPECT_EQ(speed, -1.0);  // a number follows, but the read has already stopped
  EXPECT_EQ(offset, -1);
}

TEST(ScanfReader, NeverReadsPastTheGivenEnd) {
  // Only the first three characters belong to the text; what follows must not be seen.
  const char digits[] = "12345";
  ScanfReader in(digits, 3, 0);
  int32_t value = 0;
  in.Int(value);
  EXPECT_EQ(value, 123);
  EXPECT_EQ(in.Int(value).converted(), 1);  // nothing left: the second read fails

  char word[8] = {};
  ScanfReader words("abcdef", 2, 0);
  words.Word(word);
  EXPECT_STREQ(word, "ab");

  double real = 0.0;
  ScanfReader reals("1.5e7", 3, 0);
  reals.Double(real);
  EXPECT_EQ(real, 1.5);

  // A heap block holding exactly the characters, with no terminator, for the sanitizer.
  char* bare = new char[2];
  std::memcpy(bare, "0x", 2);
  uint32_t hex = 9;
  ScanfReader hexes(bare, 2, 0);
  hexes.Hex(hex);
  EXPECT_EQ(hex, 0u);
  double fromBare = 9.0;
  ScanfReader(bare, 2, 0).Double(fromBare);
  EXPECT_EQ(fromBare, 0.0);
  delete[] bare;
}

}  // namespace
}  // namespace vt
