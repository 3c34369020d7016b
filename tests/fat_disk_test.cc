// A real FAT disk, remounted between a run cut off in its commit and the next run: Linux gives
// every file of a FAT disk a new inode number each time it loads it, so the next run must know the
// killed run's files by what the disk keeps. The disk is an image made with mkfs.vfat (dosfstools)
// and mounted with the kernel's vfat driver, or, where the kernel has none, with fusefat; the test
// is skipped, with its reason, where neither can be done.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fault_env.h"
#include "support/fixtures.h"
#include "support/pair_builder.h"
#include "support/process.h"
#include "support/tool_run.h"

extern char** environ;

namespace statics_clean {
namespace {

const std::string kExe = STATICS_CLEAN_EXE;

// Runs a shell command with its output thrown away; true when it exits 0.
bool succeeds(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// True when something is mounted on folder: it lies on another device than its parent.
bool mountedOn(const std::string& folder) {
  struct stat inside, parent;
  return ::stat(folder.c_str(), &inside) == 0 && ::stat((folder + "/..").c_str(), &parent) == 0 &&
         inside.st_dev != parent.st_dev;
}

// A FAT disk image of 64 MiB, mounted on a folder of its own while the object lives.
class FatDisk {
 public:
  FatDisk() : image_(dir_.file("disk.img")), folder_(dir_.file("mnt")) {
    if (!succeeds("command -v mkfs.vfat")) {
      why_ = "mkfs.vfat (dosfstools) is not installed";
      return;
    }
    if (::mkdir(folder_.c_str(), 0755) != 0 || !succeeds("truncate -s 64M " + image_) ||
        !succeeds("mkfs.vfat " + image_)) {
      why_ = "the disk image could not be made";
      return;
    }
    if (!mount()) return;
    ready_ = true;
  }
  ~FatDisk() {
    if (ready_) unmount();
  }
  FatDisk(const FatDisk&) = delete;
  FatDisk& operator=(const FatDisk&) = delete;

  bool ready() const { return ready_; }
  // Why the disk could not be made or mounted.
  const std::string& why() const { return why_; }
  const std::string& folder() const { return folder_; }

  // Unmounts the disk, once its driver has written everything out, and mounts it again.
  bool remount() {
    ready_ = unmount() && mount();
    return ready_;
  }

 private:
  bool mount() {
    if (succeeds("mount -t vfat -o loop " + image_ + " " + folder_)) {
      kernel_ = true;
      return true;
    }
    if (!succeeds("command -v fusefat") || ::access("/dev/fuse", R_OK | W_OK) != 0) {
      why_ = "neither the kernel's vfat nor fusefat (with /dev/fuse) can mount a disk here";
      return false;
    }
    // In the foreground, as a child of its own, so that its end tells that the image is whole.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"fusefat", "-f", "-o", "rw+", image_, folder_};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&fuse_, "fusefat", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      why_ = "fusefat could not be started";
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!mountedOn(folder_)) {
      int status = 0;
      if (::waitpid(fuse_, &status, WNOHANG) == fuse_ ||
          std::chrono::steady_clock::now() > deadline) {
        why_ = "fusefat could not mount the disk here";
        return false;
      }
      ::usleep(1000);
    }
    return true;
  }

  bool unmount() {
    if (kernel_) return succeeds("umount " + folder_);
    if (!succeeds("fusermount -u " + folder_)) return false;
    int status = 0;
    return ::waitpid(fuse_, &status, 0) == fuse_;
  }

  TempDir dir_;
  std::string image_;
  std::string folder_;
  bool kernel_ = false;
  pid_t fuse_ = -1;
  bool ready_ = false;
  std::string why_;
};

// The pair of the test: 3,000 entries, so that the data file takes many clusters.
struct Maps {
  std::string index;
  std::string data;
};

Maps maps() {
  std::vector<StaticIndexEntry> entries;
  std::string data;
  for (uint32_t i = 0; i < 3000; ++i) {
    const uint32_t records = 1 + i % 5;
    entries.push_back({static_cast<int32_t>(data.size()), records * 7, i});
    for (uint32_t r = 0; r < records; ++r) data += recordBytes(static_cast<uint16_t>(r), i);
  }
  return {indexBytes(entries), data};
}

// The inputs, the list, and an earlier pair, in folder.
void putFolder(const std::string& folder, const Maps& m) {
  writeFile(folder + "/staidx0.mul", m.index);
  writeFile(folder + "/statics0.mul", m.data);
  writeFile(folder + "/todelete.txt", "1\n3\n");
  writeFile(folder + "/staidx0_n.mul", "earlier index");
  writeFile(folder + "/statics0_n.mul", "earlier data");
}

TEST(FatDisk, ARunCutOffAnywhereInItsCommitIsPutRightAfterTheDiskIsMountedAgain) {
  const Maps m = maps();
  const ReferenceResult expected = referenceClean(m.index, m.data, {1, 3});
  // The operations of a whole run on the disk, counted, and the first one of its commit: the
  // commit record's sync, after which the run moves files.
  int operations = 0;
  int commitStart = 0;
  {
    FatDisk disk;
    if (!disk.ready()) GTEST_SKIP() << disk.why();
    putFolder(disk.folder(), m);
    FaultEnv counting(Env::Default());
    RunOptions options;
    options.folder = disk.folder();
    ASSERT_EQ(runToolIn(&counting, options).exitStatus, 0);
    operations = counting.operations();
    int journalSyncs = 0;
    for (size_t i = 0; i < counting.log().size() && commitStart == 0; ++i) {
      if (counting.log()[i] == "sync " + disk.folder() + "/statics-clean.journal" &&
          ++journalSyncs == 2) {
        commitStart = static_cast<int>(i) + 1;
      }
    }
  }
  ASSERT_GT(commitStart, 0);
  // Cut off at each operation from the record's sync on, as a kill or a power cut would: that
  // operation and every later one fail. Then the disk is taken out and put back.
  bool cutWithNewDataInPlace = false;  // as the commit moved the earlier data file aside
  for (int k = commitStart; k <= operations; ++k) {
    SCOPED_TRACE("cut off at operation " + std::to_string(k) + " of " + std::to_string(operations));
    FatDisk disk;
    ASSERT_TRUE(disk.ready()) << disk.why();
    const std::string folder = disk.folder();
    putFolder(folder, m);
    RunOptions options;
    options.folder = folder;
    {
      FaultEnv cut(Env::Default());
      cut.inject(FaultEnv::Mode::kCrash, k);
      runToolIn(&cut, options);
    }
    if (std::filesystem::exists(folder + "/statics0_n.bak") &&
        std::filesystem::exists(folder + "/staidx0_n.mul.tmp") &&
        readFile(folder + "/statics0_n.mul") == expected.data) {
      cutWithNewDataInPlace = true;
    }
    ASSERT_TRUE(disk.remount()) << disk.why();
    // The next run puts the pair right, then writes its own, and leaves nothing else.
    RunResult run = runExe(kExe, folder);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(readFile(folder + "/staidx0_n.mul"), expected.index);
    EXPECT_EQ(readFile(folder + "/statics0_n.mul"), expected.data);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, kCleanFolder);
  }
  EXPECT_TRUE(cutWithNewDataInPlace);
}

}  // namespace
}  // namespace statics_clean
