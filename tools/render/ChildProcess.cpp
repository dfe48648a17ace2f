/*
 * Runs another program as a child, optionally feeding its standard input through a pipe, and
 * reduces how it ended to one number. Start keeps the process id and the pipe's write end, which
 * Write fills and Finish closes before it waits. Destruction goes through Kill, so a child still
 * running is terminated and reaped.
 */
#include "tools/render/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace vt::tool {

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const std::vector<std::string>& argv, bool pipeStdin, std::string& error) {
  int fds[2] = {-1, -1};
  // Close-on-exec keeps the child from inheriting the write end, which would hide the end of its
  // input; the copy made on descriptor 0 loses the flag.
  if (pipeStdin && pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipeStdin) posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (pipeStdin) close(fds[0]);
  if (rc != 0) {
    if (pipeStdin) close(fds[1]);
    error = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return false;
  }
  pid_ = pid;
  stdinFd_ = pipeStdin ? fds[1] : -1;
  return true;
}

void ChildProcess::GrowPipe(size_t bytes) {
#if defined(F_SETPIPE_SZ)
  if (stdinFd_ < 0) return;
  const int now = fcntl(stdinFd_, F_GETPIPE_SZ);
  if (now < 0 || size_t(now) >= bytes) return;
  // A size the system refuses falls back to 1 MiB; if that fails too, the pipe stays as it is.
  for (size_t ask : {bytes, size_t(1) << 20})
    if (ask <= size_t(1) << 30 && fcntl(stdinFd_, F_SETPIPE_SZ, int(ask)) >= 0) return;
#else
  (void)bytes;
#endif
}

bool ChildProcess::Write(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(stdinFd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= size_t(n);
  }
  return true;
}

int ChildProcess::Finish() {
  // Closed before the wait, or a child reading to the end of its input would never exit.
  if (stdinFd_ >= 0) close(stdinFd_);
  stdinFd_ = -1;
  if (pid_ <= 0) return -1;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // As shells report it: SIGTERM, 15, gives 143.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void ChildProcess::Kill() {
  if (pid_ > 0) kill(pid_, SIGTERM);
  Finish();
}

int RunProgram(const std::vector<std::string>& argv, std::string& error) {
  ChildProcess child;
  if (!child.Start(argv, false, error)) return -1;
  return child.Finish();
}

}  // namespace vt::tool
