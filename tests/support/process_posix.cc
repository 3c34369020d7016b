// Starting the executable on POSIX: fork and exec, with pipes for its standard streams.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/process.h"

namespace statics_clean {

namespace {

// STATICS_CLEAN_TEST_WRAPPER, when set, is a command (words split at spaces) that the executable
// is run under, such as "valgrind --error-exitcode=99 -q".
[[noreturn]] void execChild(const std::string& exe, const std::string& dir,
                            const std::vector<std::string>& args) {
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  ::umask(022);
  std::vector<std::string> words;
  if (const char* wrapper = std::getenv("STATICS_CLEAN_TEST_WRAPPER")) {
    std::istringstream in(wrapper);
    for (std::string w; in >> w;) words.push_back(w);
  }
  words.push_back(exe);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

int waitExit(int pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads both pipes to their ends, whichever has something, so that neither fills up.
void drain(int outFd, int errFd, RunResult* run) {
  struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&run->out, &run->err};
  int open = (outFd >= 0) + (errFd >= 0);
  char buf[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

bool canLimitFileSize() { return true; }

RunResult runExe(const std::string& exe, const std::string& dir, const ExeOptions& options) {
  // Pipes, not files, for the output: a file-size limit must stop the tool's writes to its
  // output files, not to its console.
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
  if (options.stdoutReaderGone) {
    ::close(out[0]);
    out[0] = -1;
  }
  int pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
      if (fd >= 0) ::close(fd);
    }
    if (!options.stdoutFile.empty()) {
      int fd = ::open(options.stdoutFile.c_str(), O_WRONLY);
      if (fd < 0) ::_exit(125);
      ::dup2(fd, 1);
      ::close(fd);
    }
    if (options.fileSizeLimit > 0) {
      // As a shell's "ulimit -f" sets it: SIGXFSZ is left as it is, and kills a program that
      // does not see to it. A wrapper (valgrind) writes files of its own before the tool starts,
      // which the limit must not end it for: under one the signal is ignored for both.
      ::signal(SIGXFSZ, std::getenv("STATICS_CLEAN_TEST_WRAPPER") != nullptr ? SIG_IGN : SIG_DFL);
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max = options.fileSizeLimit;
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    execChild(exe, dir, options.args);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::signal(SIGPIPE, SIG_IGN);  // a tool that exits without reading its input must not stop us
  if (!options.stdinText.empty()) {
    ssize_t w = ::write(in[1], options.stdinText.data(), options.stdinText.size());
    (void)w;
  }
  ::close(in[1]);
  RunResult run;
  drain(out[0], err[0], &run);
  run.exitStatus = waitExit(pid);
  return run;
}

RunningExe::RunningExe(const std::string& exe, const std::string& dir, Output output, Errors errors,
                       const std::vector<std::string>& args)
    : errPath_(dir + ".err"), output_(output) {
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
#ifdef F_SETPIPE_SZ
  // As small as a pipe can be, rather than the machine's default.
  ::fcntl(out[1], F_SETPIPE_SZ, static_cast<int>(kHeldPipeBytes));
#endif
  pid_ = ::fork();
  if (pid_ == 0) {
    int err = errors == Errors::kWithOutput
                  ? out[1]
                  : ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err, 2);
    ::close(in[0]);
    ::close(in[1]);
    ::close(out[0]);
    ::close(out[1]);
    execChild(exe, dir, args);
  }
  ::close(in[0]);
  ::close(out[1]);
  stdinFd_ = in[1];
  stdoutFd_ = out[0];
  if (output_ == Output::kDrained) startDraining();
}

RunningExe::~RunningExe() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    waitExit(pid_);
  }
  if (drainer_.joinable()) drainer_.join();
  if (stdinFd_ >= 0) ::close(stdinFd_);
  if (stdoutFd_ >= 0) ::close(stdoutFd_);
  std::remove(errPath_.c_str());
}

void RunningExe::startDraining() {
  drainer_ = std::thread([this] {
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(stdoutFd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      std::lock_guard<std::mutex> hold(outMutex_);
      out_.append(buf, static_cast<size_t>(n));
    }
  });
}

void RunningExe::signal(int sig) { ::kill(pid_, sig); }

bool RunningExe::waiting() {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return true;
  // "pid (name) state ...": the name may hold blanks and parentheses.
  const size_t nameEnd = stat.rfind(')');
  return nameEnd == std::string::npos || stat.size() < nameEnd + 3 || stat[nameEnd + 2] == 'S';
}

void RunningExe::terminate() { ::kill(pid_, SIGKILL); }

void RunningExe::sendStdin(const std::string& text) {
  ssize_t w = ::write(stdinFd_, text.data(), text.size());
  (void)w;
}

void RunningExe::closeStdin() {
  if (stdinFd_ >= 0) ::close(stdinFd_);
  stdinFd_ = -1;
}

bool RunningExe::exited() {
  if (reaped_) return true;
  if (::waitpid(pid_, &status_, WNOHANG) != pid_) return false;
  reaped_ = true;
  return true;
}

RunResult RunningExe::finish() {
  RunResult run;
  closeStdin();
  if (output_ == Output::kDrained) {
    drainer_.join();
    run.out = out_;
  } else {
    char buf[65536];
    ssize_t n;
    while ((n = ::read(stdoutFd_, buf, sizeof buf)) > 0)
      run.out.append(buf, static_cast<size_t>(n));
  }
  if (!reaped_) {
    while (::waitpid(pid_, &status_, 0) < 0) {
    }
    reaped_ = true;
  }
  run.exitStatus = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  run.err = readFile(errPath_);
  return run;
}

std::string RunningExe::errorsSoFar() { return readFile(errPath_); }

std::string RunningExe::outputSoFar() {
  std::lock_guard<std::mutex> hold(outMutex_);
  return out_;
}

}  // namespace statics_clean
