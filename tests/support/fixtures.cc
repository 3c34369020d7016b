/*
 * Holds the name sets and messages that the tests expect, builds in-memory folders holding
 * synthetic pairs, turns a MemEnv or a real folder into a snapshot string to compare, and checks
 * what a run left behind. folderWithPair builds its pair with the same pair_builder helpers as the
 * executable fixtures. expectRecoversToEarlierOrNew runs recoverOutputPair on a copy of the folder
 * and then applies expectNewPair or expectEarlierPair to the result. The on-disk helpers go
 * through readFile and writeFile on a TempDir in the same way as their MemEnv twins.
 */
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <vector>

#include "diagnostics.h"
#include "file_names.h"
#include "commit/folder_state.h"
#include "support/pair_builder.h"
#include "wording.h"

namespace statics_clean {

namespace {

std::set<std::string> plus(std::set<std::string> names, std::initializer_list<const char*> more) {
  // names is taken by value, so the set passed in is left as it was. A name that is already
  // present is simply not added again.
  names.insert(more.begin(), more.end());
  return names;
}

// A file's line in a snapshot.
std::string fileLine(const std::string& name, const std::string& bytes) {
  // For example, fileLine("a", "xy") gives "a (2 bytes) xy\n".
  return name + " (" + std::to_string(bytes.size()) + " bytes) " + bytes + "\n";
}

}  // namespace

// In this order: the later sets are made from the earlier ones.
const std::set<std::string> kPairNames{"staidx0.mul", "statics0.mul"};
const std::set<std::string> kPairAndOutputNames =
    plus(kPairNames, {"staidx0_n.mul", "statics0_n.mul"});
const std::set<std::string> kInputNames = plus(kPairNames, {"todelete.txt"});
const std::set<std::string> kInputAndOutputNames = plus(kPairAndOutputNames, {"todelete.txt"});

// The trailing newline lets the constant equal a run's whole stderr output.
const char kLockMessage[] =
    "statics-clean: another run is writing the new pair in this folder; nothing was done\n";

void putEarlierPair(MemEnv* env) {
  env->put("staidx0_n.mul", "earlier index");
  env->put("statics0_n.mul", "earlier data");
}

std::string foreignRefusal(const std::string& name, const std::string& what) {
  // The refusal's own words are followed by the advice to move the thing away, all in one
  // diagnostic line.
  return diagnosticLine(name, what + "; nothing was done (move it away and run again)");
}

std::string failureLine(const Status& failure, const FileNames& names, PairOutcome left) {
  return diagnosticLine(failure.file(), wording(failure, names, left));
}

const char* kindWords(FileKind kind) {
  switch (kind) {
    case FileKind::kDirectory: return "a directory";
    case FileKind::kSymlink: return "a symbolic link";
    case FileKind::kOther: return "a device or a pipe";
    // kRegular breaks to the shared return, which also covers any value outside the named kinds.
    case FileKind::kRegular: break;
  }
  return "a regular file";
}

std::string snapshot(const MemEnv& env) {
  std::string all;
  for (const std::string& name : env.names()) all += fileLine(name, env.get(name));
  // Special entries come after all the files, each given as its name and kind, such as "dev (a
  // device or a pipe)".
  for (const auto& special : env.specials) {
    all += special.first + " (" + kindWords(special.second) + ")\n";
  }
  return all;
}

std::string snapshot(const TempDir& dir) {
  namespace fs = std::filesystem;
  std::string all;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    // Names are taken relative to the folder and written with '/' separators, so snapshots compare
    // the same way on every system.
    const std::string name = fs::relative(entry.path(), dir.path()).generic_string();
    // symlink_status describes a link itself rather than its target, so a link is shown with the
    // path it holds and is not followed.
    const fs::file_status st = entry.symlink_status();
    if (fs::is_symlink(st)) {
      all += name + " (a link to " + fs::read_symlink(entry.path()).generic_string() + ")\n";
    } else if (fs::is_regular_file(st)) {
      all += fileLine(name, readFile(entry.path().string()));
    } else {
      all += name + (fs::is_directory(st) ? " (a directory)\n" : " (something else)\n");
    }
  }
  return all;
}

void putEarlierPair(const TempDir& dir) {
  writeFile(dir.file("staidx0_n.mul"), "earlier index");
  writeFile(dir.file("statics0_n.mul"), "earlier data");
}

void expectEarlierPair(const TempDir& dir) {
  EXPECT_EQ(readFile(dir.file("staidx0_n.mul")), "earlier index");
  EXPECT_EQ(readFile(dir.file("statics0_n.mul")), "earlier data");
}

const std::vector<std::string> kCleanFolder{"staidx0.mul", "staidx0_n.mul", "statics0.mul",
                                            "statics0_n.mul", "todelete.txt"};

MemEnv folderWithPair(const PairShape& shape, const std::string& list, bool earlierPair,
                      MemEnv::FileIds fileIds) {
  std::vector<StaticIndexEntry> entries;
  std::string data;
  for (uint32_t i = 0; i < shape.entries; ++i) {
    // For example, emptyEvery 4 and emptyAt 1 make entries 1, 5, 9, … empty. If emptyAt is at
    // least emptyEvery, no entry is empty.
    if (i % shape.emptyEvery == shape.emptyAt) {
      entries.push_back({-1, 0, i});
      continue;
    }
    entries.push_back({static_cast<int32_t>(data.size()), 0, i});
    // Every non-empty entry gets at least one record. For example, with maxRecords 3 and items 2,
    // entry 5 holds three records of items 0, 1 and 0.
    for (uint32_t r = 0; r < 1 + i % shape.maxRecords; ++r) {
      data += recordBytes(static_cast<uint16_t>(r % shape.items), i);
    }
    entries.back().length = static_cast<uint32_t>(data.size()) - entries.back().offset;
  }
  // The copy repeats entry 0 exactly, so if entry 0 is empty, the extra entry is empty too.
  if (shape.repeatFirst) entries.push_back(entries[0]);
  MemEnv env;
  env.fileIds = fileIds;
  env.put("todelete.txt", list);
  env.put("staidx0.mul", indexBytes(entries));
  env.put("statics0.mul", data);
  if (earlierPair) putEarlierPair(&env);
  return env;
}

void expectEarlierPair(const MemEnv& env, bool earlierPair) {
  // Without an earlier pair, the folder must hold the inputs alone.
  if (!earlierPair) {
    EXPECT_EQ(env.names(), kInputNames);
    return;
  }
  EXPECT_EQ(env.names(), kInputAndOutputNames);
  // The contents are read only when both outputs exist. A missing one has already failed the names
  // check above.
  if (env.has("staidx0_n.mul") && env.has("statics0_n.mul")) {
    EXPECT_EQ(env.get("staidx0_n.mul"), "earlier index");
    EXPECT_EQ(env.get("statics0_n.mul"), "earlier data");
  }
}

void expectNewPair(const MemEnv& env, const NewPair& pair) {
  EXPECT_EQ(env.names(), kInputAndOutputNames);
  // Compared as booleans: the files are megabytes, and a failure says which one differs.
  EXPECT_TRUE(env.has("staidx0_n.mul") && env.get("staidx0_n.mul") == pair.index);
  EXPECT_TRUE(env.has("statics0_n.mul") && env.get("statics0_n.mul") == pair.data);
}

void expectRecoversToEarlierOrNew(const MemEnv& env, const NewPair& pair, bool earlierPair,
                                  bool newPromised) {
  // Recovery runs on a copy, so the folder the test is looking at stays as the run left it.
  MemEnv recovered = env;
  Status s = recoverOutputPair(&recovered, FileNames("."));
  ASSERT_TRUE(s.ok()) << diagnosticLine(s);
  // Removed from the copy only, so the names checks below see just the inputs and the pair.
  if (recovered.has("statics-clean.lock")) recovered.removeFile("statics-clean.lock");
  // Whether the new pair was reached is judged by the index alone. The full comparison of both
  // files follows.
  const bool isNew = recovered.has("staidx0_n.mul") && recovered.get("staidx0_n.mul") == pair.index;
  // A promised pair always takes the new-pair check. If recovery gave back anything else, the
  // failure says that the pair had been promised.
  if (isNew || newPromised) {
    EXPECT_TRUE(isNew) << "the new pair was promised";
    expectNewPair(recovered, pair);
  } else {
    expectEarlierPair(recovered, earlierPair);
  }
}

}  // namespace statics_clean
