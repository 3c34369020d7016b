// statics-clean: removes the listed items from a pair of static map files.
//
// Reads what the command line asks (command_line.h). A request for help or for the version is
// answered on standard output, and the program ends, touching nothing. A run chooses its folder
// (run_folder.h), says where it works when that is not the working folder, and enters it; there
// it reads "todelete.txt", "staidx0.mul" and "statics0.mul" and writes "staidx0_n.mul" and
// "statics0_n.mul". A run, and a usage error too, then waits for one character, so that a
// console window opened by a double-click, or by a drop onto the program, stays open to show the
// result: two files dropped at once are such an error, which the window must not close on.
//
// A request to stop ends the run as a failure does, its temporaries and lock removed and an
// earlier pair kept: Ctrl-C, and on POSIX SIGTERM, SIGHUP (the terminal closed) and SIGQUIT; on
// Windows Ctrl-C, Ctrl-Break and the closing of the console window, logging off and shutting
// down. A write to the console that blocks (a pipe no one reads) is cut short by it. One that
// comes once the commit of the new pair has begun lets the commit finish: the run then ends with
// status 0 and a line on standard error that says the new pair is in place. After a stop,
// standard output gets nothing more (see Console), and a line that standard error cannot take at
// once is dropped (see Diagnostics). SIGKILL cannot be caught: the next run's recovery undoes what
// a killed run left.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

#include "command_line.h"
#include "diagnostics.h"
#include "file_names.h"
#include "run_folder.h"
#include "tool.h"
#include "util/env.h"
#include "wording.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

#ifdef _WIN32

HANDLE mainThread = nullptr;
volatile LONG runOver = 0;

// Called on a thread of its own for each console control event.
BOOL WINAPI onConsoleEvent(DWORD event) {
  // Once the run is over, the wait for a key ends as the system ends it by default.
  if (runOver) return FALSE;
  interrupted = 1;
  // A write to a console or pipe that waits (a pipe no one reads) is cancelled, so that the run
  // comes back to look at the flag. One cancel is not enough: a write that the run began just
  // after it, before it looked at the flag, or a line it writes on its way out to the same
  // stalled pipe, would wait for ever. So the cancel is made again until the run is over; one
  // that finds nothing waiting does nothing.
  CancelSynchronousIo(mainThread);
  while (!runOver) {
    Sleep(10);
    CancelSynchronousIo(mainThread);
  }
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT: the system ends the process as soon
  // as a handler returns, and gives it a few seconds at most. Having waited until now let the run
  // remove its temporaries and its lock; main() now ends the process.
  Sleep(INFINITE);
  return TRUE;
}

void catchStopRequests() {
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void releaseStopRequests() { runOver = 1; }

void discardStandardOutput() {
  const int nul = _open("NUL", _O_WRONLY);
  if (nul >= 0) {
    _dup2(nul, _fileno(stdout));
    _close(nul);
  }
}

#else  // POSIX

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
bool caught[sizeof kStopSignals / sizeof kStopSignals[0]] = {};

extern "C" void onStop(int) { interrupted = 1; }

void catchStopRequests() {
  // A standard stream that was closed is opened on /dev/null: else the first file the run opens
  // would take its number, and the console's lines would go into it.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
  }
  // A console whose reader has gone gives a write error, which the run reports, not a death; so
  // does a file that would pass the size limit set for the user's files (ulimit -f): "File too
  // large", with what became of the pair, instead of a silent end with the temporaries left.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction stop = {};
  stop.sa_handler = onStop;
  sigemptyset(&stop.sa_mask);
  // No SA_RESTART: a write to the console that waits returns, and the run stops. The Env makes
  // its own calls on files again when a stop cuts them short (retryWhileInterrupted).
  stop.sa_flags = 0;
  for (size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; ++i) {
    // A signal ignored by whoever started the tool (nohup, a shell's background job) stays so.
    struct sigaction before = {};
    if (::sigaction(kStopSignals[i], nullptr, &before) != 0 || before.sa_handler == SIG_IGN) {
      continue;
    }
    caught[i] = ::sigaction(kStopSignals[i], &stop, nullptr) == 0;
  }
}

// During the wait for a key, a stop request simply ends the process.
void releaseStopRequests() {
  for (size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; ++i) {
    if (caught[i]) std::signal(kStopSignals[i], SIG_DFL);
  }
}

void discardStandardOutput() {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
}

#endif  // _WIN32

// Answers a request for help or for the version with text on standard output.
int answer(statics_clean::Env* env, const std::string& text) {
  env->writeText(stdout, text);
  if (!std::ferror(stdout)) return 0;
  const int error = errno;
  statics_clean::Diagnostics(env, stderr).warning("standard output", env->streamError(error));
  return 1;
}

// A run, from the choice of its folder on: the exit status.
int run(statics_clean::Env* env, const statics_clean::CommandLine& command) {
  using namespace statics_clean;
  Diagnostics diagnostics(env, stderr, &interrupted);
  RunFolder folder;
  Status s = chooseRunFolder(env, command.named ? &command.path : nullptr, &folder);
  if (!s.ok()) {
    diagnostics.error(s.file(), usageError(s.reason()));
    return kUsageErrorStatus;
  }
  if (!folder.said.empty()) diagnostics.warning("", folder.said);
  if (folder.path != ".") {
    s = env->setWorkingFolder(folder.path);
    if (!s.ok()) {
      diagnostics.error(s.file(), wording(s.found(Status::Finding::kNotStarted), FileNames(".")));
      return 1;
    }
  }
  ToolContext context;
  context.env = env;
  context.mapFiles = findMapFiles(env, FileNames(context.folder));
  context.out = stdout;
  context.err = stderr;
  context.interrupted = &interrupted;
  return runTool(context);
}

// The program, given the arguments after its name, in UTF-8: the exit status.
int runProgram(const std::vector<std::string>& args) {
  using statics_clean::CommandLine;
  statics_clean::Env* env = statics_clean::Env::Default();
  const CommandLine command = statics_clean::readCommandLine(args);
  if (command.request == CommandLine::Request::kHelp) return answer(env, statics_clean::kUsage);
  if (command.request == CommandLine::Request::kVersion) {
    return answer(env, statics_clean::versionText());
  }

  catchStopRequests();
  int status = statics_clean::kUsageErrorStatus;
  if (command.request == CommandLine::Request::kUsageError) {
    statics_clean::Diagnostics(env, stderr, &interrupted)
        .error(command.argument, statics_clean::usageError(command.problem));
  } else {
    status = run(env, command);
  }
  releaseStopRequests();

  // The user who stopped the run is not kept waiting. What the C library still holds for
  // standard output goes to the null device as the process ends: the stop may have come while a
  // write to it waited (a pipe no one reads), and writing it out would wait there again. (A run
  // whose new pair stands has said so on standard error, with its count.)
  if (interrupted) {
    discardStandardOutput();
    return status;
  }
  std::getchar();
  return status;
}

}  // namespace

#ifdef _WIN32
// Windows passes the arguments in UTF-16, as wmain gets them (the program is linked with
// -municode); main's would be in the "ANSI" code page, which has no letter for most names.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(static_cast<size_t>(n > 0 ? n : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, &arg[0], n, nullptr, nullptr);
    arg.resize(arg.size() - 1);  // the terminating zero
    args.push_back(arg);
  }
  return runProgram(args);
}
#else
int main(int argc, char** argv) {
  return runProgram(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
