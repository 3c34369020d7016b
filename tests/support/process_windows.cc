// Starting the executable on Windows: CreateProcessW, with pipes for its standard streams, and a
// pseudo console for the tests that need one.

// For the pseudo console of TestConsole.
#define NTDDI_VERSION 0x0A000006
#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

#include "support/process.h"

namespace statics_clean {

// A path the build gave in Unix form (the tests run under Wine) names drive Z:, Wine's root.
std::string windowsPath(const std::string& path) {
  return !path.empty() && path[0] == '/' ? "Z:" + path : path;
}

namespace {

std::wstring widen(const std::string& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

std::string quoted(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

void readAll(HANDLE h, std::string* sink) {
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) sink->append(buf, n);
  CloseHandle(h);
}

// The console streams of a Windows program are in text mode: its "\n" arrives as "\r\n".
std::string consoleText(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out += s[i];
  }
  return out;
}

// Starts exe in dir with the given standard handles, which it inherits; returns its process
// handle.
HANDLE startProcess(const std::string& exe, const std::string& dir,
                    const std::vector<std::string>& args, HANDLE in, HANDLE out, HANDLE err) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::string command = quoted(windowsPath(exe));
  for (const std::string& a : args) command += " " + quoted(a);
  std::wstring commandLine = widen(command);
  const std::wstring folder = widen(windowsPath(dir));
  PROCESS_INFORMATION process{};
  // Under Wine on a loaded machine, starting a process now and then fails with
  // ERROR_INTERNAL_ERROR before the process exists (seen once while the end-to-end tests were
  // repeated beside two busy loops). Nothing has started then, so starting it again changes
  // nothing the test looks at; any other failure, or this one ten times over, fails the test.
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                       &startup, &process)) {
      break;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_INTERNAL_ERROR || attempt == 10) {
      throw std::runtime_error("CreateProcessW: " + std::to_string(error));
    }
    std::fprintf(stderr, "CreateProcessW: internal error %lu; starting the process again\n",
                 static_cast<unsigned long>(error));
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

// A pipe whose end on our side is not inherited by the process started; bytes 0 is the system's
// default size.
void makePipe(HANDLE* read, HANDLE* write, bool childReads, DWORD bytes = 0) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(read, write, &inherit, bytes)) throw std::runtime_error("CreatePipe");
  SetHandleInformation(childReads ? *write : *read, HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

bool canLimitFileSize() { return false; }

std::wstring win32Path(const std::string& path) { return widen(windowsPath(path)); }

RunResult runExe(const std::string& exe, const std::string& dir, const ExeOptions& options) {
  HANDLE inRead, inWrite, outRead, outWrite, errRead = nullptr, errWrite;
  makePipe(&inRead, &inWrite, true);
  makePipe(&outRead, &outWrite, false);
  if (options.stderrHandle != nullptr) {
    errWrite = options.stderrHandle;
  } else {
    makePipe(&errRead, &errWrite, false);
  }
  if (options.stdoutReaderGone) {
    CloseHandle(outRead);
    outRead = nullptr;
  }
  HANDLE process = startProcess(exe, dir, options.args, inRead, outWrite, errWrite);
  CloseHandle(inRead);
  CloseHandle(outWrite);
  if (errRead != nullptr) CloseHandle(errWrite);
  RunResult run;
  std::thread outReader([&] {
    if (outRead != nullptr) readAll(outRead, &run.out);
  });
  std::thread errReader([&] {
    if (errRead != nullptr) readAll(errRead, &run.err);
  });
  DWORD written = 0;
  if (!options.stdinText.empty()) {
    WriteFile(inWrite, options.stdinText.data(), static_cast<DWORD>(options.stdinText.size()),
              &written, nullptr);
  }
  CloseHandle(inWrite);
  outReader.join();
  errReader.join();
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  run.exitStatus = static_cast<int>(code);
  if (!options.rawLineEnds) {
    run.out = consoleText(run.out);
    run.err = consoleText(run.err);
  }
  return run;
}

RunningExe::RunningExe(const std::string& exe, const std::string& dir, Output output, Errors errors,
                       const std::vector<std::string>& args)
    : errPath_(dir + ".err"), output_(output) {
  HANDLE inRead, inWrite, outRead, outWrite;
  makePipe(&inRead, &inWrite, true);
  makePipe(&outRead, &outWrite, false, static_cast<DWORD>(kHeldPipeBytes));
  HANDLE err = outWrite;
  if (errors == Errors::kOwnFile) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    err = CreateFileW(widen(windowsPath(errPath_)).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                      &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  process_ = startProcess(exe, dir, args, inRead, outWrite, err);
  CloseHandle(inRead);
  CloseHandle(outWrite);
  if (err != outWrite) CloseHandle(err);
  stdin_ = inWrite;
  stdout_ = outRead;
  if (output_ == Output::kDrained) startDraining();
}

RunningExe::~RunningExe() {
  if (process_ != nullptr) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
    for (std::thread& t : eventWatchers_) t.join();
    CloseHandle(process_);
  }
  if (drainer_.joinable()) drainer_.join();
  if (stdin_ != nullptr) CloseHandle(stdin_);
  if (stdout_ != nullptr) CloseHandle(stdout_);
  std::remove(errPath_.c_str());
}

void RunningExe::startDraining() {
  HANDLE h = stdout_;
  stdout_ = nullptr;  // the thread closes it
  drainer_ = std::thread([this, h] {
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) {
      std::lock_guard<std::mutex> hold(outMutex_);
      out_.append(buf, n);
    }
    CloseHandle(h);
  });
}

void RunningExe::terminate() {
  terminated_ = true;
  TerminateProcess(process_, 1);
}

bool RunningExe::sendConsoleEvent(unsigned long event, std::function<void()> onEnd) {
  // kernel32 lies at the same address in every process.
  auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
  if (routine == nullptr) throw std::runtime_error("no CtrlRoutine");
  HANDLE thread =
      CreateRemoteThread(process_, nullptr, 0, routine,
                         reinterpret_cast<void*>(static_cast<DWORD_PTR>(event)), 0, nullptr);
  if (thread == nullptr) return false;
  if (onEnd == nullptr) {
    CloseHandle(thread);
    return true;
  }
  eventWatchers_.emplace_back([thread, onEnd] {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    onEnd();
  });
  return true;
}

BOOL WINAPI swallowConsoleEvent(DWORD) { return TRUE; }

TestConsole::TestConsole(const std::string& exe) {
  HANDLE inRead, outWrite;
  if (!CreatePipe(&inRead, &input_, nullptr, 0) || !CreatePipe(&output_, &outWrite, nullptr, 0)) {
    throw std::runtime_error("CreatePipe");
  }
  HPCON console;
  HRESULT hr = CreatePseudoConsole(COORD{kColumns, 50}, inRead, outWrite, 0, &console);
  CloseHandle(inRead);
  CloseHandle(outWrite);
  if (FAILED(hr)) throw std::runtime_error("CreatePseudoConsole: " + std::to_string(hr));
  pseudoConsole_ = console;
  // A console that cannot write its output out stops its programs.
  HANDLE output = output_;
  reader_ = std::thread([output] {
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(output, buf, sizeof buf, &n, nullptr) && n > 0) {
    }
  });

  // The first process: the tool, in a folder without map files, waiting for its key.
  HANDLE stdinRead, nul;
  makePipe(&stdinRead, &firstStdin_, true);
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                    OPEN_EXISTING, 0, nullptr);
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attributes(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  InitializeProcThreadAttributeList(list, 1, 0, &size);
  UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console, sizeof console,
                            nullptr, nullptr);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = stdinRead;
  startup.StartupInfo.hStdOutput = nul;
  startup.StartupInfo.hStdError = nul;
  startup.lpAttributeList = list;
  std::wstring commandLine = widen(quoted(windowsPath(exe)));
  const std::wstring folder = widen(windowsPath(firstDir_.path()));
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT,
                     nullptr, folder.c_str(), &startup.StartupInfo, &process);
  DeleteProcThreadAttributeList(list);
  CloseHandle(stdinRead);
  CloseHandle(nul);
  if (!started) throw std::runtime_error("CreateProcessW: " + std::to_string(GetLastError()));
  CloseHandle(process.hThread);
  first_ = process.hProcess;

  // Into its console, once it is there.
  FreeConsole();
  for (int attempt = 0; !AttachConsole(process.dwProcessId); ++attempt) {
    if (attempt == 120000) {
      throw std::runtime_error("AttachConsole: " + std::to_string(GetLastError()));
    }
    Sleep(1);
  }
  screen_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  if (screen_ == INVALID_HANDLE_VALUE) throw std::runtime_error("CONOUT$");
  // Ctrl-C is for the processes under test. (Not by SetConsoleCtrlHandler(nullptr, TRUE): the
  // processes this one starts would inherit that, and ignore Ctrl-C too.)
  SetConsoleCtrlHandler(swallowConsoleEvent, TRUE);
}

TestConsole::~TestConsole() {
  if (screen_ != nullptr && screen_ != INVALID_HANDLE_VALUE) CloseHandle(screen_);
  FreeConsole();
  SetConsoleCtrlHandler(swallowConsoleEvent, FALSE);
  if (firstStdin_ != nullptr) CloseHandle(firstStdin_);
  if (first_ != nullptr) {
    TerminateProcess(first_, 0);
    WaitForSingleObject(first_, INFINITE);
    CloseHandle(first_);
  }
  if (pseudoConsole_ != nullptr) ClosePseudoConsole(static_cast<HPCON>(pseudoConsole_));
  if (input_ != nullptr) CloseHandle(input_);
  if (reader_.joinable()) reader_.join();
  if (output_ != nullptr) CloseHandle(output_);
}

std::wstring TestConsole::screenText() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(screen_, &info)) throw std::runtime_error("screen buffer info");
  std::wstring text;
  std::wstring line(static_cast<size_t>(info.dwSize.X), L' ');
  size_t lastLineEnd = 0;
  for (SHORT y = 0; y < info.dwSize.Y; ++y) {
    DWORD got = 0;
    if (!ReadConsoleOutputCharacterW(screen_, &line[0], static_cast<DWORD>(line.size()),
                                     COORD{0, y}, &got)) {
      throw std::runtime_error("ReadConsoleOutputCharacterW");
    }
    std::wstring row = line.substr(0, got);
    row.erase(row.find_last_not_of(L' ') + 1);
    text += row + L"\n";
    if (!row.empty()) lastLineEnd = text.size();
  }
  return text.substr(0, lastLineEnd);
}

bool TestConsole::pressCtrlC() { return GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0); }

void RunningExe::sendStdin(const std::string& text) {
  DWORD written = 0;
  WriteFile(stdin_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void RunningExe::closeStdin() {
  if (stdin_ != nullptr) CloseHandle(stdin_);
  stdin_ = nullptr;
}

bool RunningExe::exited() { return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }

RunResult RunningExe::finish() {
  RunResult run;
  std::string out;
  closeStdin();
  if (output_ == Output::kDrained) {
    drainer_.join();
    out = out_;
  } else {
    std::thread reader(readAll, stdout_, &out);
    stdout_ = nullptr;
    reader.join();
  }
  WaitForSingleObject(process_, INFINITE);
  for (std::thread& t : eventWatchers_) t.join();
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  CloseHandle(process_);
  process_ = nullptr;
  run.exitStatus = terminated_ ? -1 : static_cast<int>(code);
  run.out = consoleText(out);
  run.err = consoleText(readFile(errPath_));
  return run;
}

std::string RunningExe::errorsSoFar() { return consoleText(readFile(errPath_)); }

std::string RunningExe::outputSoFar() {
  std::lock_guard<std::mutex> hold(outMutex_);
  return consoleText(out_);
}

}  // namespace statics_clean
