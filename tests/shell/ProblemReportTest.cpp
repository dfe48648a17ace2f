/*
 * Captures stderr around each report and compares it whole, so the prefix, the separators and the
 * single closing newline must all match.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/ProblemReport.h"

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
  // The program name outlives the test, so it is kept here and put back after the loop for
  // whatever runs next in this process.
  const char* previous = ProgramName();
  for (const Case& c : cases) {
    SetProgramName(c.program);
    testing::internal::CaptureStderr();
    ReportProblem(c.subject, "cannot open: %s", "No such file or directory");
    // Reading the captured text also ends the capture, so each case starts its own.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
  }
  SetProgramName(previous);
}

}  // namespace
}  // namespace vt::test
