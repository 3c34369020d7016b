// Windows: a folder whose path approaches or passes 260 characters, the limit of the Win32 file
// API for a path not in its extended form. The paths of the tool's files in it pass that limit:
// the executable, started in the folder as a double-click starts it, writes its pair; and so does
// a run given a folder whose own path passes it (as one started there may be, where Windows
// allows it: LongPathsEnabled, and the manifest's longPathAware; Wine starts no program there).
// Wine has no such limit, and shows only that the paths the tool passes work; the form they take
// is checked in env_test.cc.

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "support/exe_fixtures.h"
#include "support/pair_builder.h"
#include "support/process.h"
#include "support/tool_run.h"
#include "util/env.h"

namespace statics_clean {
namespace {

const std::string kExe = STATICS_CLEAN_EXE;

// path in the extended form, for the calls of the test itself (the C library takes no path so
// long).
std::wstring extended(const std::string& path) {
  std::wstring w = win32Path(path);
  for (wchar_t& c : w) {
    if (c == L'/') c = L'\\';
  }
  return L"\\\\?\\" + w;
}

// The file's bytes, written and read through the platform's Env, which takes a path of any
// length.
void put(const std::string& path, const std::string& bytes) {
  std::unique_ptr<WritableFile> file;
  ASSERT_TRUE(Env::Default()->createWritable(path, &file).ok()) << path;
  ASSERT_TRUE(file->append(bytes.data(), bytes.size()).ok());
  ASSERT_TRUE(file->close().ok());
}

std::string get(const std::string& path) {
  std::unique_ptr<ReadableFile> file;
  if (!Env::Default()->openReadable(path, &file).ok()) return "(missing)";
  uint64_t size = 0;
  EXPECT_TRUE(file->size(&size).ok());
  std::string bytes(static_cast<size_t>(size), '\0');
  size_t got = 0;
  EXPECT_TRUE(file->read(&bytes[0], bytes.size(), &got).ok());
  bytes.resize(got);
  return bytes;
}

TEST(LongPaths, ARunInAFolderWhosePathNearsOrPasses260CharactersWritesItsPair) {
  // 240: the folder's own path is short enough to be any program's current folder, its files'
  // are not: the executable is started there. 300: the folder's too: the run is given it.
  for (const size_t length : {size_t{240}, size_t{300}}) {
    SCOPED_TRACE(length);
    TempDir dir;
    std::vector<std::string> folders;
    std::string folder = dir.path();
    while (windowsPath(folder).size() + 41 <= length) {
      folder += "/" + std::string(40, 'm');
      ASSERT_TRUE(CreateDirectoryW(extended(folder).c_str(), nullptr));
      folders.push_back(folder);
    }
    folder += "/" + std::string(length - windowsPath(folder).size() - 1, 'm');
    ASSERT_TRUE(CreateDirectoryW(extended(folder).c_str(), nullptr));
    folders.push_back(folder);
    ASSERT_EQ(windowsPath(folder).size(), length);

    const InputPair pair = smallPair();
    put(folder + "/staidx0.mul", pair.index);
    put(folder + "/statics0.mul", pair.data);
    put(folder + "/todelete.txt", "3\n");
    put(folder + "/staidx0_n.mul", "earlier index");
    put(folder + "/statics0_n.mul", "earlier data");
    RunOptions options;
    options.folder = folder;
    const RunResult run =
        length < MAX_PATH ? runExe(kExe, folder) : runToolIn(Env::Default(), options);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const ReferenceResult expected = referenceClean(pair.index, pair.data, {3});
    EXPECT_TRUE(get(folder + "/staidx0_n.mul") == expected.index);
    EXPECT_TRUE(get(folder + "/statics0_n.mul") == expected.data);
    // Nothing else is left: the folder holds only what was put there and the new pair.
    for (const char* name :
         {"staidx0.mul", "statics0.mul", "todelete.txt", "staidx0_n.mul", "statics0_n.mul"}) {
      EXPECT_TRUE(Env::Default()->removeFile(folder + "/" + name).ok()) << name;
    }
    for (auto f = folders.rbegin(); f != folders.rend(); ++f) {
      EXPECT_TRUE(RemoveDirectoryW(extended(*f).c_str())) << *f;
    }
  }
}

}  // namespace
}  // namespace statics_clean
