// After a run, the listed items that deleted nothing are named: an ID that is not the one its
// writer meant must not pass for a run that did what was asked.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/mem_env.h"
#include "support/pair_builder.h"
#include "support/process.h"
#include "support/tool_run.h"
#include "tool.h"

namespace statics_clean {
namespace {

// Blocks of items 1, 2 and 3, and between them a record of item 0x50 that no entry names.
MemEnv pairWith(const std::string& list) {
  const std::string data = recordBytes(1, 1) + recordBytes(2, 2) + recordBytes(0x50, 0) +
                           recordBytes(3, 3) + recordBytes(2, 4);
  MemEnv env;
  env.put("staidx0.mul", indexBytes({{0, 14, 0}, {-1, 0, 0}, {21, 14, 0}}));
  env.put("statics0.mul", data);
  env.put("todelete.txt", list);
  return env;
}

std::string notFound(int line, const char* item) {
  return "statics-clean: todelete.txt:" + std::to_string(line) + ": no record of item " + item +
         " was found; nothing was deleted for it\n";
}

TEST(ItemsNotFound, EachIsNamedOnceAtItsFirstLineInListOrderAndNothingElseChanges) {
  MemEnv env = pairWith(
      "2\n"     // 1: found
      "1234\n"  // 2: no record
      "none\n"  // 3: not an item ID
      "2\n"     // 4: found, again
      "1234\n"  // 5: no record, again: named once, at line 2
      "50\n"    // 6: only in bytes no entry names
      "0x9\n"   // 7: no record
      "1\n");   // 8: found
  RunResult run = runToolIn(&env);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(
      run.err,
      "statics-clean: todelete.txt:3: \"none\" is not an item ID (0 to FFFF); line ignored\n" +
          notFound(2, "0x1234") + notFound(6, "0x0050") + notFound(7, "0x0009"));

  // The same run with only the items found: the same console output and the same pair.
  MemEnv plain = pairWith("2\n1\n");
  RunResult plainRun = runToolIn(&plain);
  ASSERT_EQ(plainRun.exitStatus, 0);
  EXPECT_EQ(plainRun.err, "");
  EXPECT_EQ(run.out, plainRun.out);
  EXPECT_EQ(run.out, "\r0.00 %\r100.00 %\n3 items deleted!\n");
  EXPECT_EQ(env.get("staidx0_n.mul"), plain.get("staidx0_n.mul"));
  EXPECT_EQ(env.get("statics0_n.mul"), plain.get("statics0_n.mul"));
}

TEST(ItemsNotFound, ComeAfterTheCountWhenBothStreamsGoToOneFile) {
  // As "statics-clean > log 2>&1" has it: two streams appending to one file, the tool's own
  // lines buffered, the warnings not.
  MemEnv env = pairWith("7\n1\n");
  TempDir dir;
  const std::string path = dir.file("console.txt");
  std::FILE* out = std::fopen(path.c_str(), "ab");
  std::FILE* err = std::fopen(path.c_str(), "ab");
  ASSERT_TRUE(out != nullptr && err != nullptr);
  std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
  std::setvbuf(err, nullptr, _IONBF, 0);
  ToolContext context;
  context.env = &env;
  context.out = out;
  context.err = err;
  EXPECT_EQ(runTool(context), 0);
  std::fclose(out);
  std::fclose(err);
  EXPECT_EQ(readFile(path), "\r0.00 %\r100.00 %\n1 items deleted!\n" + notFound(1, "0x0007"));
}

TEST(ItemsNotFound, PastTenTheRestAreCounted) {
  std::string list = "1\n";
  for (int id = 0x100; id < 0x10D; ++id) {  // 13 items without a record, each listed twice
    char line[16];
    std::snprintf(line, sizeof line, "%x\n%x\n", id, id);
    list += line;
  }
  MemEnv env = pairWith(list);
  RunResult run = runToolIn(&env);
  EXPECT_EQ(run.exitStatus, 0);
  std::string expected;
  const char* shown[] = {"0x0100", "0x0101", "0x0102", "0x0103", "0x0104",
                         "0x0105", "0x0106", "0x0107", "0x0108", "0x0109"};
  for (int i = 0; i < 10; ++i) expected += notFound(2 + 2 * i, shown[i]);
  expected +=
      "statics-clean: todelete.txt: 3 more listed items had no record; nothing was "
      "deleted for them\n";
  EXPECT_EQ(run.err, expected);
}

TEST(ItemsNotFound, AListThatYieldsNoItemWarnsThatNothingWillBeDeletedAndStillRepacks) {
  const std::string nothing =
      "statics-clean: todelete.txt: holds no item ID; nothing will be "
      "deleted\n";
  struct Case {
    const char* name;
    std::string list;
    std::string err;
  };
  const Case cases[] = {
      {"empty", "", nothing},
      {"blank lines only", "\n\r\n   \n\t\n", nothing},
      {"a byte-order mark alone", "\xEF\xBB\xBF", nothing},
      {"no line an item ID", "none\n-1\n",
       "statics-clean: todelete.txt:1: \"none\" is not an item ID (0 to FFFF); line ignored\n"
       "statics-clean: todelete.txt:2: \"-1\" is not an item ID (0 to FFFF); line ignored\n" +
           nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemEnv env = pairWith(c.list);
    RunResult run = runToolIn(&env);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "\r0.00 %\r100.00 %\n0 items deleted!\n");
    ReferenceResult repacked = referenceClean(env.get("staidx0.mul"), env.get("statics0.mul"), {});
    EXPECT_EQ(env.get("staidx0_n.mul"), repacked.index);
    EXPECT_EQ(env.get("statics0_n.mul"), repacked.data);
  }
}

TEST(ItemsNotFound, AFailedRunNamesNone) {
  MemEnv env = pairWith("1234\n1\n");
  env.removeFile("statics0.mul");
  RunResult run = runToolIn(&env);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err,
            "statics-clean: statics0.mul: No such file or directory in /maps (start statics-clean "
            "in the folder of the map files); no new pair was written\n");
}

}  // namespace
}  // namespace statics_clean
