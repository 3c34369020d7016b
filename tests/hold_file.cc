// hold-file: holds a file open the way a virus scanner, a search indexer or a sync client does on
// Windows, for the tests of what the tool does while another program holds one of its files.
//
//   hold-file PATH MILLISECONDS     holds PATH for that long
//   hold-file PATH until-stdin-ends holds PATH until its standard input ends
//
// Such a program opens a file the moment it can, for reading, sharing reading and writing but not
// deleting: while it holds the file, a rename of it or over it, and its removal, fail with a
// sharing violation. So does this one. It waits until PATH can be opened so (it is not there yet,
// or its writer still has it open without sharing), then writes "held" and a line end to its
// standard output, so that a test waits on that line and not on a guessed time; once it lets go,
// it writes "released". Exit status 0; 2 when PATH could not be opened within two minutes; 1 for
// a wrong command line.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::wstring widen(const char* s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s, -1, &w[0], n);
  w.resize(w.size() - 1);
  return w;
}

void say(const char* line) {
  std::fputs(line, stdout);
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: hold-file PATH MILLISECONDS|until-stdin-ends\n", stderr);
    return 1;
  }
  const bool untilStdinEnds = std::strcmp(argv[2], "until-stdin-ends") == 0;
  const DWORD holdMs = untilStdinEnds ? 0 : static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
  const std::wstring path = widen(argv[1]);

  HANDLE file = INVALID_HANDLE_VALUE;
  const ULONGLONG deadline = GetTickCount64() + 120000;
  for (;;) {
    file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) break;
    if (GetTickCount64() > deadline) {
      std::fprintf(stderr, "hold-file: %s: cannot be opened (error %lu)\n", argv[1],
                   static_cast<unsigned long>(GetLastError()));
      return 2;
    }
    Sleep(1);
  }
  // A scanner reads what it holds.
  char buf[4096];
  DWORD got = 0;
  ReadFile(file, buf, sizeof buf, &got, nullptr);
  say("held");

  if (untilStdinEnds) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    while (ReadFile(in, buf, sizeof buf, &got, nullptr) && got > 0) {
    }
  } else {
    Sleep(holdMs);
  }
  CloseHandle(file);
  say("released");
  return 0;
}
