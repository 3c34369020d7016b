// The platform's Env on the real file system: what the rest of the tool relies on from it, where
// the platforms differ underneath.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/process.h"
#include "util/env.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace statics_clean {
namespace {

TEST(PlatformEnv, TheLockExcludesASecondHolderUntilUnlockedAndLeavesNoFile) {
  TempDir dir;
  Env* env = Env::Default();
  const std::string path = dir.file("statics-clean.lock");
  std::unique_ptr<FileLock> first;
  ASSERT_TRUE(env->lockFile(path, &first).ok());
  EXPECT_TRUE(env->fileExists(path));
  std::unique_ptr<FileLock> second;
  Status s = env->lockFile(path, &second);
  EXPECT_EQ(s.code(), kEnvLocked) << s.reason();
  EXPECT_EQ(second, nullptr);
  EXPECT_TRUE(env->unlockFile(std::move(first)).ok());
  EXPECT_FALSE(env->fileExists(path));
  ASSERT_TRUE(env->lockFile(path, &second).ok());
  EXPECT_TRUE(env->unlockFile(std::move(second)).ok());
  EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

TEST(PlatformEnv, ALockFileThatNoOneHoldsIsTakenOver) {
  TempDir dir;
  Env* env = Env::Default();
  const std::string path = dir.file("statics-clean.lock");
  writeFile(path, "left by a run the power cut stopped");
  std::unique_ptr<FileLock> lock;
  ASSERT_TRUE(env->lockFile(path, &lock).ok());
  EXPECT_TRUE(env->unlockFile(std::move(lock)).ok());
  EXPECT_FALSE(env->fileExists(path));
}

#ifndef _WIN32
TEST(PlatformEnv, ALockFileThatIsASymbolicLinkIsRefused) {
  // The lock's file is removed at the end of a run: it must not be somebody else's file.
  TempDir dir;
  writeFile(dir.file("target"), "somebody's file");
  ASSERT_EQ(::symlink("target", dir.file("statics-clean.lock").c_str()), 0);
  std::unique_ptr<FileLock> lock;
  Status s = Env::Default()->lockFile(dir.file("statics-clean.lock"), &lock);
  EXPECT_EQ(s.code(), kEnvIoError);
  EXPECT_EQ(s.reason(), "Too many levels of symbolic links");
  EXPECT_EQ(readFile(dir.file("target")), "somebody's file");
}
#endif

TEST(PlatformEnv, SyncsAFolderAndNamesOneThatIsMissing) {
  TempDir dir;
  Env* env = Env::Default();
  EXPECT_TRUE(env->syncFolder(dir.path()).ok());
#ifndef _WIN32
  // Where folders cannot be synced (Windows: renames are written through) nothing is opened.
  Status s = env->syncFolder(dir.file("missing"));
  EXPECT_EQ(s.code(), kEnvNotFound);
  EXPECT_EQ(s.file(), dir.file("missing"));
#endif
}

#ifndef _WIN32
TEST(PlatformEnv, AFileOpenForReadingCanBeReplacedMeanwhileAndReadsOnAsItWas) {
  // As an editor saves the list: a new file renamed over the one the tool is reading. (Windows
  // refuses to replace a file that is open, whatever it shares: the editor must try again once
  // the tool has read the list.)
  TempDir dir;
  writeFile(dir.file("todelete.txt"), "1\n2\n");
  writeFile(dir.file("todelete.txt.new"), "3\n");
  std::unique_ptr<ReadableFile> file;
  ASSERT_TRUE(Env::Default()->openReadable(dir.file("todelete.txt"), &file).ok());
  std::error_code ec;
  std::filesystem::rename(dir.file("todelete.txt.new"), dir.file("todelete.txt"), ec);
  EXPECT_FALSE(ec) << ec.message();
  char buf[16];
  size_t got = 0;
  ASSERT_TRUE(file->read(buf, sizeof buf, &got).ok());
  EXPECT_EQ(std::string(buf, got), "1\n2\n");
  file.reset();
  EXPECT_EQ(readFile(dir.file("todelete.txt")), "3\n");
}
#endif

#ifdef _WIN32
TEST(PlatformEnv, AFileThatAnotherProgramIsRenamingStillOpens) {
  // A rename holds the file open with delete access for a moment; a reader that shares no delete
  // access is refused during that moment, and a run would fail for it.
  TempDir dir;
  writeFile(dir.file("todelete.txt"), "1\n");
  HANDLE renamer = CreateFileW(win32Path(dir.file("todelete.txt")).c_str(), DELETE | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(renamer, INVALID_HANDLE_VALUE);
  std::unique_ptr<ReadableFile> file;
  Status s = Env::Default()->openReadable(dir.file("todelete.txt"), &file);
  EXPECT_TRUE(s.ok()) << s.reason();
  CloseHandle(renamer);
}
#endif

}  // namespace
}  // namespace statics_clean
