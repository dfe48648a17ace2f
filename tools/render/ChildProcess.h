// A program started with an argument vector (never through a shell), optionally with a pipe
// to its standard input, and waited for.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vt::tool {

class ChildProcess {
 public:
  ~ChildProcess();

  // argv[0] is looked up on PATH. False with `error` set when the program cannot be started.
  bool Start(const std::vector<std::string>& argv, bool pipeStdin, std::string& error);
  // Asks for a pipe that holds `bytes` (or, past the kernel's limit for this user, 1 MiB), so
  // that a whole frame goes in while the child is still busy with the last; the default stays
  // when that is refused.
  void GrowPipe(size_t bytes);
  // Writes all of `data` to the child's standard input; false (errno kept) when the child
  // stopped reading.
  bool Write(const void* data, size_t size);
  // Closes the pipe and waits. Returns the exit code, or 128 + signal, or -1 when not started.
  int Finish();
  // Ends the child (if still running) and waits for it.
  void Kill();

  bool Running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  int stdinFd_ = -1;
};

// Runs a program to its end; its exit code (see Finish), or -1 with `error` when not started.
int RunProgram(const std::vector<std::string>& argv, std::string& error);

}  // namespace vt::tool
