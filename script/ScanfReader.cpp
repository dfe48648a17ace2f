// The scanf-like conversions of ScanfReader. Numbers are recognised by the same rules as
// strtol/strtoul/strtod (the longest prefix that forms a number) and converted without the C
// locale, so a process locale with a decimal comma cannot change what a script means.
#include "script/ScanfReader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace vt {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool ScanfReader::Begin() {
  if (failed_) return false;
  while (position_ < length_ && IsScriptSpace(text_[position_])) ++position_;
  if (At(position_) == '\0') return Fail();
  return true;
}

ScanfReader& ScanfReader::Word(char* out, size_t size) {
  if (!Begin()) return *this;
  size_t kept = 0;
  while (position_ < length_) {
    char c = text_[position_];
    if (c == '\0' || IsScriptSpace(c)) break;
    if (kept + 1 < size) out[kept++] = c;
    ++position_;
  }
  if (size > 0) out[kept] = '\0';
  ++converted_;
  return *this;
}

ScanfReader& ScanfReader::Int(int32_t& out) {
  if (!Begin()) return *this;
  size_t p = position_;
  bool negative = false;
  if (At(p) == '+' || At(p) == '-') negative = At(p++) == '-';
  if (!IsDigit(At(p))) {
    Fail();
    return *this;
  }
  // Past 2^32 the value only saturates, so the sum is capped to keep it from overflowing.
  int64_t magnitude = 0;
  for (; IsDigit(At(p)); ++p)
    if (magnitude <= (int64_t{1} << 32)) magnitude = magnitude * 10 + (At(p) - '0');
  int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) value = std::numeric_limits<int32_t>::min();
  out = static_cast<int32_t>(value);
  position_ = p;
  ++converted_;
  return *this;
}

ScanfReader& ScanfReader::Hex(uint32_t& out) {
  if (!Begin()) return *this;
  size_t p = position_;
  bool negative = false;
  if (At(p) == '+' || At(p) == '-') negative = At(p++) == '-';
  // "0x" counts as a prefix only when a digit follows; otherwise the number is the "0".
  if (At(p) == '0' && Lower(At(p + 1)) == 'x' && HexValue(At(p + 2)) >= 0) p += 2;
  if (HexValue(At(p)) < 0) {
    Fail();
    return *this;
  }
  uint64_t magnitude = 0;
  for (; HexValue(At(p)) >= 0; ++p)
    if (magnitude <= 0xFFFFFFFFu) magnitude = magnitude * 16 + static_cast<uint64_t>(HexValue(At(p)));
  uint32_t value = magnitude > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(magnitude);
  out = negative ? 0u - value : value;
  position_ = p;
  ++converted_;
  return *this;
}

ScanfReader& ScanfReader::Double(double& out) {
  if (!Begin()) return *this;
  size_t p = position_;
  bool negative = false;
  if (At(p) == '+' || At(p) == '-') negative = At(p++) == '-';

  auto matches = [&](size_t at, const char* word) {
    for (size_t i = 0; word[i]; ++i)
      if (Lower(At(at + i)) != word[i]) return false;
    return true;
  };

  double value = 0.0;
  size_t end = p;
  bool converted = false;
  if (matches(p, "inf")) {
    end = matches(p, "infinity") ? p + 8 : p + 3;
    value = std::numeric_limits<double>::infinity();
    converted = true;
  } else if (matches(p, "nan")) {
    end = p + 3;
    // "nan(chars)" belongs to the number only when the parenthesis closes.
    if (At(end) == '(') {
      size_t q = end + 1;
      while (IsDigit(At(q)) || (Lower(At(q)) >= 'a' && Lower(At(q)) <= 'z') || At(q) == '_') ++q;
      if (At(q) == ')') end = q + 1;
    }
    value = std::numeric_limits<double>::quiet_NaN();
    converted = true;
  } else {
    bool hex = At(p) == '0' && Lower(At(p + 1)) == 'x' &&
               (HexValue(At(p + 2)) >= 0 || (At(p + 2) == '.' && HexValue(At(p + 3)) >= 0));
    size_t digitsStart = hex ? p + 2 : p;
    auto isMantissaDigit = [&](char c) { return hex ? HexValue(c) >= 0 : IsDigit(c); };
    size_t q = digitsStart;
    size_t digits = 0;
    for (; isMantissaDigit(At(q)); ++q) ++digits;
    if (At(q) == '.') {
      size_t afterPoint = q + 1;
      size_t fraction = 0;
      while (isMantissaDigit(At(afterPoint + fraction))) ++fraction;
      if (digits + fraction > 0) {
        q = afterPoint + fraction;
        digits += fraction;
      }
    }
    if (digits == 0) {
      Fail();
      return *this;
    }
    // The exponent belongs to the number only when at least one digit follows its letter.
    char exponentLetter = hex ? 'p' : 'e';
    if (Lower(At(q)) == exponentLetter) {
      size_t e = q + 1;
      if (At(e) == '+' || At(e) == '-') ++e;
      if (IsDigit(At(e))) {
        while (IsDigit(At(e))) ++e;
        q = e;
      }
    }
    end = q;
    const char* first = text_ + digitsStart;
    const char* last = text_ + end;
#if defined(__cpp_lib_to_chars)
    auto result = std::from_chars(first, last, value, hex ? std::chars_format::hex : std::chars_format::general);
    converted = result.ec == std::errc() && result.ptr == last;
#else
    converted = false;  // a library without floating-point from_chars: strtod reads every number
#endif
    if (!converted) {
      // Out of range (overflow to infinity, underflow to zero): strtod's answer, on a copy
      // that is zero-terminated for certain.
      std::string copy = hex ? "0x" : "";
      copy.append(first, last);
      value = std::strtod(copy.c_str(), nullptr);
      converted = true;
    }
  }
  if (!converted) {
    Fail();
    return *this;
  }
  out = negative ? -value : value;
  position_ = end;
  ++converted_;
  return *this;
}

}  // namespace vt
