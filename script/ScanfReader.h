// Reads script arguments the way the C conversions "%s", "%d", "%lf" and "%x" read them, over a
// bounded text. Each conversion first skips whitespace, line breaks included, so a line with a
// missing argument lets the read go on into the next line. The first conversion that fails ends
// the read: it and every later one leave their targets untouched, so preset defaults survive.
// Nothing at or beyond the end is ever looked at.
//
//   ScanfReader in(text, length, p);
//   in.Word(name).Int(start).Double(speed).Int(offset);
//   if (in.converted() < 3) ...  // a required value is missing
#pragma once

#include <cstddef>
#include <cstdint>

namespace vt {

// The C locale's whitespace: space, tab, LF, vertical tab, form feed, CR.
inline bool IsScriptSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

class ScanfReader {
 public:
  // Reads text[position] .. text[length - 1].
  ScanfReader(const char* text, size_t length, size_t position)
      : text_(text), length_(length), position_(position < length ? position : length) {}

  // "%s": the characters up to the next whitespace. The whole word is consumed; a word longer
  // than size - 1 characters is cut to fit, zero-terminated.
  ScanfReader& Word(char* out, size_t size);
  template <size_t N>
  ScanfReader& Word(char (&out)[N]) {
    return Word(out, N);
  }
  // "%d": optional sign and decimal digits. Values beyond 32 bits saturate.
  ScanfReader& Int(int32_t& out);
  // "%lf": what strtod accepts (decimal or 0x hexadecimal, exponent, inf, nan), independent of
  // the process's locale.
  ScanfReader& Double(double& out);
  // "%x": optional sign, optional 0x prefix, hexadecimal digits. Values beyond 32 bits saturate;
  // a minus sign negates modulo 2^32 as strtoul does.
  ScanfReader& Hex(uint32_t& out);

  // Number of conversions that succeeded, as scanf would return it (never EOF).
  int converted() const { return converted_; }
  bool failed() const { return failed_; }
  // Where the read stands: just past the last converted value, or where a conversion failed.
  size_t position() const { return position_; }

 private:
  // Skips whitespace; false when the read has already failed or nothing is left to read.
  bool Begin();
  bool Fail() {
    failed_ = true;
    return false;
  }
  char At(size_t i) const { return i < length_ ? text_[i] : '\0'; }

  const char* text_;
  size_t length_;
  size_t position_;
  int converted_ = 0;
  bool failed_ = false;
};

}  // namespace vt
