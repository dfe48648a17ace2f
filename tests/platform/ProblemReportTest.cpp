/*
 * Checks the line that ReportProblem writes to stderr and the escaping that Printable does. The
 * tests capture stderr around a call and compare the whole output, so prefix, separators and the
 * final newline all count.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ProblemReport.h"

namespace vt::test {
namespace {

TEST(ProblemReport, OneLineOfProgramSubjectAndProblem) {
  struct Case {
    const char* program;
    const char* subject;
    const char* expected;
  } cases[] = {
      {"velturna", "data\\black.lws", "velturna: data\\black.lws: cannot open: No such file or directory\n"},
      {"velturna-tool", "data\\black.lws", "velturna-tool: data\\black.lws: cannot open: No such file or directory\n"},
      {"velturna", "", "velturna: '': cannot open: No such file or directory\n"},  // a script line without its file
  };
  // The program name outlives this test, so it is kept here and put back after the loop; the next
  // test expects the prefix velturna without setting a name.
  const char* previous = ProgramName();
  for (const Case& c : cases) {
    SetProgramName(c.program);
    testing::internal::CaptureStderr();
    ReportProblem(c.subject, "cannot open: %s", "No such file or directory");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
  }
  SetProgramName(previous);
}

// A bad file's bytes quoted in a problem stay one line a terminal shows as it is.
TEST(ProblemReport, ControlBytesAndBrokenUtf8AreEscaped) {
  // Bytes that cannot be shown become \x and two upper-case hex digits, one escape per byte;
  // well-formed UTF-8 and quotes pass unchanged.
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain words \"quoted\"", "plain words \"quoted\""},
      {"line\nbreak\ttab\r", "line\\x0Abreak\\x09tab\\x0D"},
      {std::string("nul\0in", 6), "nul\\x00in"},
      {"\x7F", "\\x7F"},
      {"sve\xC4\x8D"
       "ano \xE2\x82\xAC \xF0\x9F\x8E\xB5",
       "sve\xC4\x8D"
       "ano \xE2\x82\xAC \xF0\x9F\x8E\xB5"},  // UTF-8
      {"\xFF\xFE", "\\xFF\\xFE"},
      {"cut \xE2\x82", "cut \\xE2\\x82"},                       // a sequence cut short
      {"\xC0\xAF \xED\xA0\x80", "\\xC0\\xAF \\xED\\xA0\\x80"},  // overlong, surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.text;

  testing::internal::CaptureStderr();
  // Both the subject and the formatted argument carry bad bytes, so escaping has to cover the
  // whole line.
  ReportProblem("bad\x01.lws", "found \"%s\"", "\x02\xFF");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "velturna: bad\\x01.lws: found \"\\x02\\xFF\"\n");
  testing::internal::CaptureStderr();
  using namespace std::string_literals;
  // The s suffix keeps the full length; a plain char pointer would end the text at the zero byte
  // after a.
  ReportProblem("bad.lws", "word \"a\0b\" is unknown"s);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "velturna: bad.lws: word \"a\\x00b\" is unknown\n");
}

}  // namespace
}  // namespace vt::test
