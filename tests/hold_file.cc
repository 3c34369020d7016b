// hold-file: holds a file the way other programs on Windows do, for the tests of what the tool
// does while another program holds one of its files.
//
//   hold-file PATH MILLISECONDS [HOW]      holds PATH for that long
//   hold-file PATH until-stdin-ends [HOW]  holds PATH until its standard input ends
//
// HOW is how it holds the file:
//   scan          (the default) as a virus scanner, a search indexer or a sync client holds a
//                 file the moment it is written: open for reading, sharing reading and writing
//                 but not deleting. While it holds the file, a rename of it or over it, and its
//                 removal, fail with a sharing violation.
//   share-delete  as a viewer or a sync client that lets others delete the file: open for
//                 reading, sharing everything. The file can be renamed and removed meanwhile; a
//                 removed one stays under its name until it is let go.
//   map           as a viewer that maps the file into memory: a view of it mapped, and the file
//                 closed. No handle is open on the file and no sharing mode shows the hold, but
//                 the file can be neither removed nor replaced.
//   write         as an editor that keeps the file open: open for writing, sharing reading.
//
// It waits until PATH can be opened so (it is not there yet, or its writer still has it open
// without sharing), then writes "held" and a line end to its standard output, so that a test
// waits on that line and not on a guessed time; once it lets go, it writes "released". Exit
// status 0; 2 when PATH could not be held within two minutes; 1 for a wrong command line.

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

struct How {
  const char* name;
  DWORD access;
  DWORD share;
  bool map;
};

const How kHows[] = {
    {"scan", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
    {"share-delete", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
    {"map", GENERIC_READ, FILE_SHARE_READ, true},
    {"write", GENERIC_WRITE, FILE_SHARE_READ, false},
};

}  // namespace

int main(int argc, char** argv) {
  const How* how = argc == 3 ? &kHows[0] : nullptr;
  for (const How& h : kHows) {
    if (argc == 4 && std::strcmp(argv[3], h.name) == 0) how = &h;
  }
  if (how == nullptr) {
    std::fputs(
        "usage: hold-file PATH MILLISECONDS|until-stdin-ends [scan|share-delete|map|write]\n",
        stderr);
    return 1;
  }
  const bool untilStdinEnds = std::strcmp(argv[2], "until-stdin-ends") == 0;
  const DWORD holdMs = untilStdinEnds ? 0 : static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
  const std::wstring path = widen(argv[1]);

  HANDLE file = INVALID_HANDLE_VALUE;
  const ULONGLONG deadline = GetTickCount64() + 120000;
  for (;;) {
    file = CreateFileW(path.c_str(), how->access, how->share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) break;
    if (GetTickCount64() > deadline) {
      std::fprintf(stderr, "hold-file: %s: cannot be opened (error %lu)\n", argv[1],
                   static_cast<unsigned long>(GetLastError()));
      return 2;
    }
    Sleep(1);
  }
  const void* view = nullptr;
  if (how->map) {
    // The view outlives the handles it was made with, and holds the file alone.
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    view = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (mapping != nullptr) CloseHandle(mapping);
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    if (view == nullptr) {
      std::fprintf(stderr, "hold-file: %s: cannot be mapped (error %lu)\n", argv[1],
                   static_cast<unsigned long>(GetLastError()));
      return 2;
    }
  } else if (how->access == GENERIC_READ) {
    // A scanner reads what it holds.
    char buf[4096];
    DWORD got = 0;
    ReadFile(file, buf, sizeof buf, &got, nullptr);
  }
  say("held");

  if (untilStdinEnds) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(in, buf, sizeof buf, &got, nullptr) && got > 0) {
    }
  } else {
    Sleep(holdMs);
  }
  if (view != nullptr) UnmapViewOfFile(view);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  say("released");
  return 0;
}
