// Starting the built executable from tests, with its standard streams captured.

#ifndef STATICS_CLEAN_TESTS_SUPPORT_PROCESS_H_
#define STATICS_CLEAN_TESTS_SUPPORT_PROCESS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/run_result.h"

namespace statics_clean {

struct ExeOptions {
  std::vector<std::string> args;
  std::string stdinText;       // written to its standard input, which is then closed
  uint64_t fileSizeLimit = 0;  // RLIMIT_FSIZE, SIGXFSZ as it kills, where the platform has both
  // Standard output is a pipe whose reader has gone before the process starts: every write to it
  // fails, as when the program reading it ended.
  bool stdoutReaderGone = false;
#ifndef _WIN32
  // Standard output is this file instead of a pipe (such as /dev/full).
  std::string stdoutFile = "";
#else
  // Standard error is this handle instead of a pipe (a console's, say); run.err is then empty.
  void* stderrHandle = nullptr;
  // run.out and run.err as written, their CR LF line ends left as they are.
  bool rawLineEnds = false;
#endif
};

// Runs exe in folder dir and waits for it.
RunResult runExe(const std::string& exe, const std::string& dir, const ExeOptions& options = {});

// True where the platform can limit the size of the files a process writes.
bool canLimitFileSize();

// A process left running, with its standard input a pipe that stays open until finish().
//
// Its standard output is a pipe of kHeldPipeBytes. Held (the default), the pipe is read only by
// finish(): a run that prints more than the pipe and its stdio buffer hold stops in its middle,
// still holding everything it holds then, until finish() reads on; how far it gets does not
// depend on the machine. Drained, a thread reads it as it comes, and the run goes at its own pace.
// Its standard error is a file of its own, which finish() reads, or goes into the same pipe as its
// standard output, as "2>&1" sends it (run.err is then empty).
class RunningExe {
 public:
  enum class Output { kHeld, kDrained };
  enum class Errors { kOwnFile, kWithOutput };
  static constexpr size_t kHeldPipeBytes = 4096;

  // args: its command line's arguments.
  RunningExe(const std::string& exe, const std::string& dir, Output output = Output::kHeld,
             Errors errors = Errors::kOwnFile, const std::vector<std::string>& args = {});
  ~RunningExe();
  RunningExe(const RunningExe&) = delete;
  RunningExe& operator=(const RunningExe&) = delete;
#ifndef _WIN32
  void signal(int sig);
  // True while the process sleeps in a system call, such as a write to its full standard output
  // (Linux: its state in /proc; where that cannot be read, always true).
  bool waiting();
#else
  // Delivers a console control event (CTRL_C_EVENT, CTRL_CLOSE_EVENT, ...) as the system does: a
  // thread started in the process at kernel32's CtrlRoutine, which calls its handlers in turn.
  // Unlike a real one, the event reaches a process that has no console too. False when the
  // process could not take it (it is ending, say).
  //
  // After CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT and CTRL_SHUTDOWN_EVENT the system ends the process
  // as soon as that thread returns; Wine does not. onEnd is called, on a thread of its own, once
  // the thread has ended: by returning, or with the process. What it sees is what the system's
  // end of the process would leave.
  bool sendConsoleEvent(unsigned long event, std::function<void()> onEnd = nullptr);
#endif
  // Ends the process at once, as a crash or a kill would; finish() then reports exit status -1.
  void terminate();
  // Reads standard output until the process closes it, then waits for it.
  RunResult finish();
  bool exited();  // without waiting
  void sendStdin(const std::string& text);
  // Ends its standard input now: a run then ends without waiting for its key.
  void closeStdin();
  // Drained: what the process has printed so far.
  std::string outputSoFar();
  // With Errors::kOwnFile: what the process has written to its standard error so far.
  std::string errorsSoFar();

 private:
  void startDraining();

  std::string errPath_;
  Output output_;
  std::thread drainer_;
  std::mutex outMutex_;
  std::string out_;
#ifdef _WIN32
  std::vector<std::thread> eventWatchers_;
  void* process_ = nullptr;
  void* stdin_ = nullptr;
  void* stdout_ = nullptr;
  bool terminated_ = false;
#else
  int pid_ = -1;
  int status_ = 0;
  bool reaped_ = false;
  int stdinFd_ = -1;
  int stdoutFd_ = -1;
#endif
};

// A new empty folder, removed with its contents at the end of the test. Its paths, as all the
// paths these helpers take, are in UTF-8 (on Windows too, where a narrow path would be read in
// the "ANSI" code page).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // The names of the files in the folder, sorted.
  std::vector<std::string> names() const;

 private:
  std::string path_;
};

#ifdef _WIN32
// A path as the Win32 API takes it: UTF-16, and a Unix path given by the build (the tests run
// under Wine) on drive Z:, Wine's root.
std::wstring win32Path(const std::string& path);
// The same in UTF-8, as the tool names a folder in its messages.
std::string windowsPath(const std::string& path);

// A console such as a window gives a program, for this process and the ones it starts while the
// console exists: a pseudo console, whose screen this process can read and in which it can press
// Ctrl-C. A process attaches to a console only through a process already in it: the first one is
// exe, started in a folder of its own and left waiting for its key until the console goes.
class TestConsole {
 public:
  static constexpr short kColumns = 400;  // wide enough that no message wraps

  explicit TestConsole(const std::string& exe);
  ~TestConsole();
  TestConsole(const TestConsole&) = delete;
  TestConsole& operator=(const TestConsole&) = delete;

  // An inheritable handle to the screen, to give a process as its standard error.
  void* screenHandle() const { return screen_; }
  // The characters on the screen, a line each, without the blanks that end each line, up to the
  // last line that is not blank.
  std::wstring screenText();
  // Ctrl-C, as the user presses it: every process in the console gets CTRL_C_EVENT but this one.
  bool pressCtrlC();

 private:
  void* pseudoConsole_ = nullptr;
  void* input_ = nullptr;   // our end of the console's input
  void* output_ = nullptr;  // our end of its output, drained by reader_
  std::thread reader_;
  void* first_ = nullptr;       // the first process's handle
  void* firstStdin_ = nullptr;  // the pipe it waits on
  void* screen_ = nullptr;
  TempDir firstDir_;  // removed after the destructor has ended the first process
};
#endif

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_TESTS_SUPPORT_PROCESS_H_
