// The Windows executable says what it is, as its Properties show it: the project's version, its
// names and description; and its manifest runs it as the user who starts it, and in a folder of
// any length that Windows allows.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"

namespace statics_clean {
namespace {

std::wstring ascii(const std::string& s) { return std::wstring(s.begin(), s.end()); }

TEST(WindowsResources, TheVersionIsTheProjectsAndTheNamesAreTheTools) {
  const std::wstring exe = win32Path(STATICS_CLEAN_EXE);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u) << GetLastError();
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));
  auto text = [&](const wchar_t* name) {
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    wchar_t* value = nullptr;
    UINT chars = 0;
    if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &chars) ||
        chars == 0) {
      return std::wstring();
    }
    return std::wstring(value);
  };
  EXPECT_EQ(text(L"ProductVersion"), ascii(STATICS_CLEAN_VERSION));
  EXPECT_EQ(text(L"FileVersion"), ascii(STATICS_CLEAN_VERSION));
  EXPECT_EQ(text(L"ProductName"), L"statics-clean");
  EXPECT_EQ(text(L"OriginalFilename"), L"statics-clean.exe");
  EXPECT_EQ(text(L"FileDescription"), ascii(STATICS_CLEAN_DESCRIPTION));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT bytes = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &bytes));
  EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), STATICS_CLEAN_VERSION_MAJOR);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), STATICS_CLEAN_VERSION_MINOR);
  EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), STATICS_CLEAN_VERSION_PATCH);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST(WindowsResources, TheManifestRunsItAsTheInvokingUserOnTheWindowsItNamesWithLongPaths) {
  HMODULE image = LoadLibraryExW(win32Path(STATICS_CLEAN_EXE).c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr) << GetLastError();
  // Resource 1 of type RT_MANIFEST (24) is the one Windows reads when it starts a program.
  HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr);
  const std::string manifest(static_cast<const char*>(LockResource(LoadResource(image, found))),
                             SizeofResource(image, found));
  FreeLibrary(image);
  EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
            std::string::npos)
      << manifest;
  EXPECT_NE(manifest.find("version=\"" STATICS_CLEAN_VERSION ".0\""), std::string::npos);
  // A folder whose path passes 260 characters, where Windows allows one.
  EXPECT_NE(manifest.find("<longPathAware "
                          "xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"
                          "</longPathAware>"),
            std::string::npos)
      << manifest;
  for (const char* windows : {"35138b9a-5d96-4fbd-8e2d-a2440225f93a",     // 7
                              "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {  // 10 and 11
    EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"{") + windows + "}\"/>"),
              std::string::npos)
        << windows;
  }
}

}  // namespace
}  // namespace statics_clean
