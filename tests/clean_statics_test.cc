// The cleaning pass on small pairs built in memory: its rules, its console output, its checks of
// the input, and its fast path against the plain model of the pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "commit/outcomes.h"
#include "console.h"
#include "diagnostics.h"
#include "statics/clean_statics.h"
#include "statics/record_filter.h"
#include "support/collecting_reporter.h"
#include "support/fixtures.h"
#include "support/mem_env.h"
#include "support/pair_builder.h"
#include "support/tool_run.h"
#include "tool.h"

namespace statics_clean {
namespace {

struct PassRun {
  Status status;
  CleanSummary summary;
  std::string error;  // the line a run that failed so ends with, what became of the pair said
  std::string out;
  std::vector<std::string> warnings;
};

PassRun pass(Env* env, const std::set<uint16_t>& ids, size_t readBuffer = kPassBufferSize,
             size_t writeBuffer = kPassBufferSize,
             const volatile std::sig_atomic_t* stop = nullptr) {
  DeletionList list;
  for (uint16_t id : ids) list.append(id);
  CollectingReporter reporter;
  ScratchStream out;
  Console console(env, out.get());
  CleanOptions options;
  options.env = env;
  options.list = &list;
  options.reporter = &reporter;
  options.progress = &console;
  options.readBufferSize = readBuffer;
  options.writeBufferSize = writeBuffer;
  options.interrupted = stop;
  PassRun run;
  const FileNames names(".");
  PairOutcome left;
  Status leftBehind;
  // The pass with the commit around it, as the run makes the new pair, and the count it prints.
  run.status = makeNewPair(names, options, &run.summary, &left, &leftBehind);
  if (run.status.ok()) console.pairWritten(run.summary.deleted);
  if (!run.status.ok()) run.error = failureLine(run.status, names, left);
  console.flush();
  run.out = out.contents();
  run.warnings = reporter.warnings;
  return run;
}

MemEnv pairEnv(const std::vector<StaticIndexEntry>& entries, const std::string& data) {
  MemEnv env;
  env.put("staidx0.mul", indexBytes(entries));
  env.put("statics0.mul", data);
  return env;
}

TEST(CleanStatics, EmptyListRepacksEveryBlockInEntryOrder) {
  // Blocks stored out of entry order, with a gap: the new file packs them in entry order.
  std::string a = recordBytes(1, 1) + recordBytes(2, 2);
  std::string b = recordBytes(3, 3);
  std::string data = b + "GAPGAPG" + a;
  MemEnv env = pairEnv({{14, 14, 7}, {-1, 0, 8}, {0, 7, 9}}, data);
  PassRun run = pass(&env, {});
  ASSERT_TRUE(run.status.ok()) << diagnosticLine(run.status);
  EXPECT_EQ(run.out, "\r0.00 %\r100.00 %\n0 items deleted!\n");
  EXPECT_EQ(env.get("statics0_n.mul"), a + b);
  EXPECT_EQ(decodeIndex(env.get("staidx0_n.mul")),
            (std::vector<StaticIndexEntry>{{0, 14, 7}, {-1, 0, 8}, {14, 7, 9}}));
  EXPECT_EQ(env.names(), kPairAndOutputNames);
}

TEST(CleanStatics, DropsListedRecordsAndRewritesTheirEntries) {
  std::string data = recordBytes(5, 1) + recordBytes(6, 2) + recordBytes(7, 3) +  // entry 0
                     recordBytes(5, 4) + recordBytes(5, 5) +                      // entry 1
                     recordBytes(0xFFFF, 6) + recordBytes(0xFFFE, 7);             // entry 2
  MemEnv env = pairEnv({{0, 21, 100}, {21, 14, 101}, {35, 14, 102}, {49, 0, 103}}, data);
  PassRun run = pass(&env, {5, 0xFFFF});
  ASSERT_TRUE(run.status.ok()) << diagnosticLine(run.status);
  EXPECT_EQ(run.summary.deleted, 4);
  EXPECT_EQ(run.out, "\r0.00 %\r100.00 %\n4 items deleted!\n");
  // First record dropped: the entry starts at its second record. All dropped: -1 and 0, spare
  // kept. Length 0 with a real offset: the output position.
  EXPECT_EQ(env.get("statics0_n.mul"),
            recordBytes(6, 2) + recordBytes(7, 3) + recordBytes(0xFFFE, 7));
  EXPECT_EQ(
      decodeIndex(env.get("staidx0_n.mul")),
      (std::vector<StaticIndexEntry>{{0, 14, 100}, {-1, 0, 101}, {14, 7, 102}, {21, 0, 103}}));
}

TEST(CleanStatics, EmptyEntriesAreCopiedUnreadAndPrintNoProgress) {
  // Offsets and lengths of empty entries that would fail the bounds check if they were read.
  std::vector<StaticIndexEntry> entries{
      {-1, 12345, 1}, {999999, 0xFFFFFFFF, 2}, {-1, 0xFFFFFFFF, 3}, {0, 7, 4}};
  MemEnv env = pairEnv(entries, recordBytes(9, 9));
  PassRun run = pass(&env, {9});
  ASSERT_TRUE(run.status.ok()) << diagnosticLine(run.status);
  EXPECT_EQ(run.out, "\r100.00 %\n1 items deleted!\n");  // entry 0 is empty: no 0.00 %
  entries[3] = {-1, 0, 4};
  EXPECT_EQ(decodeIndex(env.get("staidx0_n.mul")), entries);
  EXPECT_EQ(env.get("statics0_n.mul"), "");
}

TEST(CleanStatics, ABlockNamedTwiceIsCopiedForEachEntry) {
  std::string data = recordBytes(1, 1) + recordBytes(2, 2);
  MemEnv env = pairEnv({{0, 14, 0}, {0, 14, 0}, {7, 7, 0}}, data);
  PassRun run = pass(&env, {1});
  ASSERT_TRUE(run.status.ok());
  EXPECT_EQ(env.get("statics0_n.mul"), recordBytes(2, 2) + recordBytes(2, 2) + recordBytes(2, 2));
  EXPECT_EQ(decodeIndex(env.get("staidx0_n.mul")),
            (std::vector<StaticIndexEntry>{{0, 7, 0}, {7, 7, 0}, {14, 7, 0}}));
  EXPECT_EQ(run.summary.deleted, 2);
}

TEST(CleanStatics, ProgressFollowsTheEntryNumber) {
  struct Case {
    int entries;
    const char* out;
  };
  const Case cases[] = {
      {250, "\r0.00 %\r40.00 %\r80.00 %\r100.00 %\n0 items deleted!\n"},
      {128, "\r0.00 %\r78.13 %\r100.00 %\n0 items deleted!\n"},
      {100, "\r0.00 %\r100.00 %\n0 items deleted!\n"},
      {101, "\r0.00 %\r99.01 %\r100.00 %\n0 items deleted!\n"},
  };
  for (const Case& c : cases) {
    std::vector<StaticIndexEntry> entries;
    std::string data;
    for (int i = 0; i < c.entries; ++i) {
      entries.push_back({static_cast<int32_t>(data.size()), 7, 0});
      data += recordBytes(1, static_cast<uint32_t>(i));
    }
    MemEnv env = pairEnv(entries, data);
    EXPECT_EQ(pass(&env, {}).out, c.out) << c.entries;
  }
  // Entries 0 and 100 empty: their lines are not printed, and no other takes their place.
  std::vector<StaticIndexEntry> entries(250, StaticIndexEntry{0, 7, 0});
  entries[0] = entries[100] = {-1, 0, 0};
  MemEnv env = pairEnv(entries, recordBytes(1, 1));
  EXPECT_EQ(pass(&env, {}).out, "\r80.00 %\r100.00 %\n0 items deleted!\n");
}

TEST(CleanStatics, TrailingBytesOfAnOddLengthAreCopiedAndTheLengthDescribesThem) {
  std::string data = recordBytes(1, 1) + recordBytes(2, 2) + "xyz" + recordBytes(1, 3) + "q";
  MemEnv env = pairEnv({{0, 17, 0}, {17, 8, 0}}, data);
  PassRun run = pass(&env, {1});
  ASSERT_TRUE(run.status.ok());
  EXPECT_EQ(env.get("statics0_n.mul"), recordBytes(2, 2) + "xyz" + "q");
  EXPECT_EQ(decodeIndex(env.get("staidx0_n.mul")),
            (std::vector<StaticIndexEntry>{{0, 10, 0}, {10, 1, 0}}));
  EXPECT_EQ(run.warnings,
            (std::vector<std::string>{
                "staidx0.mul: entry 0: length 17 is not a multiple of 7; its last 3 bytes are "
                "copied as they are",
                "staidx0.mul: entry 1: length 8 is not a multiple of 7; its last 1 bytes are "
                "copied as they are"}));
}

TEST(CleanStatics, EarlyEndsPrintNothingAndCreateNothing) {
  struct Case {
    const char* name;
    bool index;
    std::string indexContents;
    bool data;
    Status::Code code;
    std::string error;
  };
  const Case cases[] = {
      {"nothing present", false, "", false, Status::kNotFound,
       "statics-clean: staidx0.mul: No such file or directory; no new pair was written\n"},
      {"13-byte index", true, std::string(13, '\0'), true, Status::kCorrupt,
       "statics-clean: staidx0.mul: size 13 is not a multiple of 12; no new pair was written\n"},
      {"13-byte index, no data", true, std::string(13, '\0'), false, Status::kCorrupt,
       "statics-clean: staidx0.mul: size 13 is not a multiple of 12; no new pair was written\n"},
      {"empty index, no data", true, "", false, Status::kNotFound,
       "statics-clean: statics0.mul: No such file or directory; no new pair was written\n"},
      {"index, no data", true, indexBytes({{0, 7, 0}}), false, Status::kNotFound,
       "statics-clean: statics0.mul: No such file or directory; no new pair was written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemEnv env;
    if (c.index) env.put("staidx0.mul", c.indexContents);
    if (c.data) env.put("statics0.mul", recordBytes(1, 1));
    std::set<std::string> before = env.names();
    PassRun run = pass(&env, {1});
    EXPECT_EQ(run.status.code(), c.code);
    EXPECT_EQ(run.error, c.error);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(env.names(), before);
  }
}

TEST(CleanStatics, EmptyIndexWritesAnEmptyPair) {
  MemEnv env = pairEnv({}, recordBytes(1, 1));
  PassRun run = pass(&env, {1});
  ASSERT_TRUE(run.status.ok());
  EXPECT_EQ(run.out, "\r100.00 %\n0 items deleted!\n");
  EXPECT_EQ(env.get("statics0_n.mul"), "");
  EXPECT_EQ(env.get("staidx0_n.mul"), "");
}

TEST(CleanStatics, AnEntryOutsideTheDataFileFailsBeforeAnyOutput) {
  std::string data = recordBytes(1, 1) + recordBytes(2, 2);  // 14 bytes
  struct Case {
    StaticIndexEntry bad;
    std::string reason;
  };
  const Case cases[] = {
      {{-2, 7, 0}, "entry 300 (offset -2, length 7) lies outside statics0.mul (14 bytes)"},
      {{8, 7, 0}, "entry 300 (offset 8, length 7) lies outside statics0.mul (14 bytes)"},
      {{15, 0, 0}, "entry 300 (offset 15, length 0) lies outside statics0.mul (14 bytes)"},
      {{0, 0xFFFFFFFE, 0},
       "entry 300 (offset 0, length 4294967294) lies outside statics0.mul (14 bytes)"},
      {{0x7FFFFFFF, 7, 0},
       "entry 300 (offset 2147483647, length 7) lies outside statics0.mul (14 bytes)"},
  };
  for (const Case& c : cases) {
    std::vector<StaticIndexEntry> entries(300, StaticIndexEntry{0, 14, 0});
    entries.push_back(c.bad);  // the last entry: nothing may have been written before it
    MemEnv env = pairEnv(entries, data);
    env.put("statics0_n.mul", "earlier data");
    env.put("staidx0_n.mul", "earlier index");
    PassRun run = pass(&env, {});
    EXPECT_EQ(run.status.code(), Status::kCorrupt);
    EXPECT_EQ(run.status.file(), "staidx0.mul");
    EXPECT_EQ(run.status.reason(), c.reason);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(env.get("statics0_n.mul"), "earlier data");
    EXPECT_EQ(env.get("staidx0_n.mul"), "earlier index");
    EXPECT_EQ(env.names(), kPairAndOutputNames);
  }
  // A block that ends exactly at the end of the file is inside it.
  MemEnv env = pairEnv({{7, 7, 0}, {14, 0, 0}}, data);
  EXPECT_TRUE(pass(&env, {}).status.ok());
}

// An Env whose new data file counts its bytes and keeps none, for an output larger than memory.
// The other files it writes, the journal and the new index, it keeps as any other does.
class CountingEnv : public MemEnv {
 public:
  Status createWritable(const std::string& path, std::unique_ptr<WritableFile>* file) override {
    Status s = MemEnv::createWritable(path, file);
    if (s.ok() && path == "statics0_n.mul.tmp") file->reset(new Counter(&written));
    return s;
  }
  uint64_t written = 0;

 private:
  class Counter : public WritableFile {
   public:
    explicit Counter(uint64_t* n) : n_(n) {}
    Status append(const char*, size_t n) override {
      *n_ += n;
      return Status::OK();
    }
    Status reserve(uint64_t) override { return Status::OK(); }
    Status sync() override { return Status::OK(); }
    Status close() override { return Status::OK(); }

   private:
    uint64_t* n_;
  };
};

TEST(CleanStatics, ANewDataFilePastTwoGibibytesFailsTheRun) {
  // One block of 8 MiB named by enough entries to pass 2 GiB - 1 bytes of output.
  const uint32_t blockLength = 8 * 1024 * 1024 / 7 * 7;
  std::string block;
  for (uint32_t i = 0; i < blockLength / 7; ++i) block += recordBytes(2, i);
  std::vector<StaticIndexEntry> entries(0x7FFFFFFF / blockLength + 1, {0, blockLength, 0});
  CountingEnv env;
  env.put("staidx0.mul", indexBytes(entries));
  env.put("statics0.mul", block);
  env.put("statics0_n.mul", "earlier");
  PassRun run = pass(&env, {1});
  EXPECT_EQ(run.status.code(), Status::kTooLarge);
  EXPECT_EQ(run.status.file(), "statics0_n.mul");
  EXPECT_GT(env.written, 0x7FFFFFFFu);
  EXPECT_EQ(env.get("statics0_n.mul"), "earlier");
  EXPECT_EQ(env.names(), (std::set<std::string>{"staidx0.mul", "statics0.mul", "statics0_n.mul"}));

  // One entry fewer fits, and its last offset is the largest that does.
  entries.pop_back();
  env.put("staidx0.mul", indexBytes(entries));
  run = pass(&env, {1});
  ASSERT_TRUE(run.status.ok()) << diagnosticLine(run.status);
}

TEST(CleanStatics, MillionsOfEmptyEntriesAreCopiedAsTheyAre) {
  // A lying index: millions of entries with huge lengths and offsets, all marked empty.
  std::vector<StaticIndexEntry> entries(4000000, StaticIndexEntry{-1, 0xFFFFFFFE, 7});
  for (size_t i = 1; i < entries.size(); i += 2) entries[i] = {0x7FFFFFF0, 0xFFFFFFFF, 9};
  entries[3999900] = {0, 7, 1};
  MemEnv env = pairEnv(entries, recordBytes(4, 4));
  PassRun run = pass(&env, {4});
  ASSERT_TRUE(run.status.ok()) << diagnosticLine(run.status);
  EXPECT_EQ(run.out, "\r100.00 %\r100.00 %\n1 items deleted!\n");
  entries[3999900] = {-1, 0, 1};
  EXPECT_TRUE(env.get("staidx0_n.mul") == indexBytes(entries));
  EXPECT_EQ(env.get("statics0_n.mul"), "");
}

TEST(CleanStatics, AnInterruptedRunLeavesNothing) {
  MemEnv env = pairEnv({{0, 7, 0}, {0, 7, 0}}, recordBytes(1, 1));
  volatile std::sig_atomic_t stop = 1;
  PassRun run = pass(&env, {}, kPassBufferSize, kPassBufferSize, &stop);
  EXPECT_EQ(run.status.code(), Status::kInterrupted);
  EXPECT_EQ(env.names(), kPairNames);
}

// A random pair with what map files can hold: blocks out of entry order, blocks named twice,
// gaps between blocks, empty entries, lengths that are not a multiple of 7, and large blocks.
struct RandomPair {
  std::string index;
  std::string data;
  std::set<uint16_t> ids;
};

RandomPair randomPair(uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  RandomPair pair;
  std::vector<StaticIndexEntry> entries;
  const uint32_t entryCount = 1 + pick(300);
  for (uint32_t i = 0; i < entryCount; ++i) {
    uint32_t kind = pick(20);
    if (kind == 0) {
      entries.push_back({-1, pick(3) == 0 ? 0xFFFFFFFF : pick(100), pick(1000)});
    } else if (kind == 1) {
      entries.push_back({static_cast<int32_t>(pick(1000)), 0xFFFFFFFF, 0});
    } else if (kind == 2 && !entries.empty()) {
      entries.push_back(entries[pick(static_cast<uint32_t>(entries.size()))]);  // shared
    } else {
      if (pick(4) == 0) pair.data += std::string(pick(50), 'g');  // a gap
      uint32_t records = kind == 3 ? 200 + pick(400) : pick(12);
      StaticIndexEntry e{static_cast<int32_t>(pair.data.size()), 0, pick(1u << 31)};
      for (uint32_t r = 0; r < records; ++r) {
        uint16_t id = static_cast<uint16_t>(pick(4) == 0 ? pick(8) : pick(0x10000));
        pair.data += recordBytes(id, static_cast<uint32_t>(rng()));
      }
      uint32_t tail = pick(8) == 0 ? 1 + pick(6) : 0;
      pair.data += std::string(tail, 't');
      e.length = records * 7 + tail;
      entries.push_back(e);
    }
  }
  // Shuffle the entries so that blocks lie out of entry order.
  if (seed % 2 == 0) std::shuffle(entries.begin(), entries.end(), rng);
  pair.index = indexBytes(entries);
  for (uint32_t n = pick(6); n > 0; --n) pair.ids.insert(static_cast<uint16_t>(pick(8)));
  if (pick(3) == 0) pair.ids.insert(static_cast<uint16_t>(pick(0x10000)));
  return pair;
}

TEST(CleanStatics, BlocksAtTheEdgesOfTheRealReadBufferComeOutExact) {
  // With the buffer sizes the tool runs with: a block that straddles the first 1 MiB boundary,
  // a block of 3 MiB, a gap, a block read again from far behind where the reader stands, and a
  // block before the others in the file but after them in entry order.
  const uint32_t mib = 1 << 20;
  auto block = [](uint32_t records, uint32_t tag) {
    std::string b;
    for (uint32_t r = 0; r < records; ++r) b += recordBytes(static_cast<uint16_t>(r % 13), tag + r);
    return b;
  };
  std::string head = block(100, 1);                    // at 0, last in entry order
  std::string lead = block((mib - 700) / 7 - 100, 2);  // up to just before the boundary
  std::string straddle = block(200, 3);                // across 1 MiB
  std::string huge = block(3 * mib / 7, 4) + "tt";     // larger than the buffer, with a tail
  std::string gap(5000, 'g');
  std::string last = block(10, 5);
  std::string data = head + lead + straddle + huge + gap + last;
  auto at = [&](const std::string& part) {
    return static_cast<int32_t>(data.find(part.substr(0, 14)));
  };
  std::vector<StaticIndexEntry> entries{
      {at(lead), static_cast<uint32_t>(lead.size()), 0},
      {at(straddle), static_cast<uint32_t>(straddle.size()), 1},
      {at(huge), static_cast<uint32_t>(huge.size()), 2},
      {at(last), static_cast<uint32_t>(last.size()), 3},
      {at(straddle), static_cast<uint32_t>(straddle.size()), 4},
      {0, static_cast<uint32_t>(head.size()), 5},
  };
  ASSERT_LT(entries[1].offset, static_cast<int32_t>(mib));
  ASSERT_GT(entries[1].offset + entries[1].length, mib);
  MemEnv env = pairEnv(entries, data);
  PassRun run = pass(&env, {0, 5});
  ASSERT_TRUE(run.status.ok()) << diagnosticLine(run.status);
  ReferenceResult expected = referenceClean(indexBytes(entries), data, {0, 5});
  EXPECT_TRUE(env.get("statics0_n.mul") == expected.data);
  EXPECT_EQ(decodeIndex(env.get("staidx0_n.mul")), decodeIndex(expected.index));
  EXPECT_EQ(run.summary.deleted, expected.deleted);
}

TEST(CleanStatics, FastPathMatchesThePlainModelAtEveryBufferSize) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    RandomPair pair = randomPair(seed);
    ReferenceResult expected = referenceClean(pair.index, pair.data, pair.ids);
    for (size_t readBuffer :
         {size_t{16}, size_t{17}, size_t{23}, size_t{100}, size_t{4096}, kPassBufferSize}) {
      for (size_t writeBuffer : {size_t{1}, size_t{7}, kPassBufferSize}) {
        MemEnv env;
        env.put("staidx0.mul", pair.index);
        env.put("statics0.mul", pair.data);
        PassRun run = pass(&env, pair.ids, readBuffer, writeBuffer);
        ASSERT_TRUE(run.status.ok()) << seed << " " << diagnosticLine(run.status);
        ASSERT_EQ(env.get("statics0_n.mul"), expected.data) << seed << " " << readBuffer;
        ASSERT_EQ(env.get("staidx0_n.mul"), expected.index) << seed << " " << readBuffer;
        ASSERT_EQ(run.summary.deleted, expected.deleted);
        ASSERT_EQ(run.summary.droppedItems, expected.droppedItems) << seed << " " << readBuffer;
        ASSERT_EQ(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1),
                  std::to_string(expected.deleted) + " items deleted!\n");
      }
    }
  }
}

TEST(CleanStatics, WatchedItemsAreToldAndNeverDeleted) {
  // The decimal readings of listed IDs are watched: the pass writes what it writes without them,
  // and tells which of them the blocks it read held, on either of its ways through the records.
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    RandomPair pair = randomPair(seed);
    std::mt19937 rng(seed);
    std::set<uint16_t> watched;
    for (uint32_t n = 1 + rng() % 4; n > 0; --n) {
      watched.insert(static_cast<uint16_t>(rng() % 3 == 0 ? rng() : rng() % 8));
    }
    const ItemIdSet held = referenceClean(pair.index, pair.data, watched).droppedItems;
    for (size_t readBuffer : {size_t{16}, size_t{100}, kPassBufferSize}) {
      MemEnv env;
      env.put("staidx0.mul", pair.index);
      env.put("statics0.mul", pair.data);
      DeletionList list;
      for (uint16_t id : pair.ids) list.append(id, 1);
      for (uint16_t id : watched) {  // an ID whose decimal reading is a watched item
        list.append(static_cast<uint16_t>(id + 1), 2, id);
      }
      ReferenceResult withWatching = referenceClean(pair.index, pair.data, [&] {
        std::set<uint16_t> ids = pair.ids;
        for (uint16_t id : watched) ids.insert(static_cast<uint16_t>(id + 1));
        return ids;
      }());
      CollectingReporter reporter;
      ScratchStream out;
      Console console(&env, out.get());
      CleanOptions options;
      options.env = &env;
      options.list = &list;
      options.reporter = &reporter;
      options.progress = &console;
      options.readBufferSize = readBuffer;
      CleanSummary summary;
      PairOutcome left;
      Status leftBehind;
      ASSERT_TRUE(makeNewPair(FileNames("."), options, &summary, &left, &leftBehind).ok());
      ASSERT_EQ(env.get("statics0_n.mul"), withWatching.data) << seed << " " << readBuffer;
      ASSERT_EQ(env.get("staidx0_n.mul"), withWatching.index) << seed << " " << readBuffer;
      ASSERT_EQ(summary.droppedItems, withWatching.droppedItems) << seed;
      ItemIdSet expectedWatched;
      for (uint16_t id : watched) expectedWatched[id] = held[id];
      ASSERT_EQ(summary.watchedItems, expectedWatched) << seed << " " << readBuffer;
    }
  }
}

// A pair shaped like a map's, whose blocks follow one another in entry order, as the fast path
// takes them in one go, with what breaks such a run of blocks mixed in at the given rate (in
// 1/1000 per entry and kind): a block out of order, one named again, a gap before a block, a
// length that is not a multiple of 7, and a block of length 0 that points anywhere. Half of the
// records are of 8 common items, of which the list names a few, so that records are dropped at
// the starts and ends of blocks and whole blocks go.
RandomPair mapShapedPair(uint32_t seed, uint32_t entryCount, uint32_t breaks) {
  std::mt19937 rng(seed);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  auto chance = [&](uint32_t perThousand) { return pick(1000) < perThousand; };
  RandomPair pair;
  std::vector<StaticIndexEntry> entries;
  for (uint32_t i = 0; i < entryCount; ++i) {
    if (pick(100) < 15) {
      entries.push_back({-1, pick(2) == 0 ? 0u : 0xFFFFFFFF, i});
      continue;
    }
    if (chance(breaks) && !entries.empty()) {  // a block named again, or out of order
      StaticIndexEntry e = entries[pick(static_cast<uint32_t>(entries.size()))];
      if (!isEmptyEntry(e)) {
        entries.push_back({e.offset, e.length, i});
        continue;
      }
    }
    if (chance(breaks)) {  // length 0, pointing anywhere in the file
      entries.push_back(
          {static_cast<int32_t>(pick(static_cast<uint32_t>(pair.data.size()) + 1)), 0, i});
      continue;
    }
    if (chance(breaks)) pair.data += std::string(1 + pick(20), 'g');
    StaticIndexEntry e{static_cast<int32_t>(pair.data.size()), 0, i};
    const uint32_t records = pick(57);
    for (uint32_t r = 0; r < records; ++r) {
      uint16_t id = static_cast<uint16_t>(pick(2) == 0 ? pick(8) : 8 + pick(0x4000));
      pair.data += recordBytes(id, static_cast<uint32_t>(rng()));
    }
    const uint32_t tail = chance(breaks) ? 1 + pick(6) : 0;
    pair.data += std::string(tail, 't');
    e.length = records * kRecordSize + tail;
    entries.push_back(e);
  }
  if (chance(500) && entries.size() > 2) {  // a stretch of entries moved elsewhere in the index
    auto from = entries.begin() + pick(static_cast<uint32_t>(entries.size()) / 2);
    std::rotate(from, from + 1 + pick(20), entries.end());
  }
  pair.index = indexBytes(entries);
  for (uint32_t n = 1 + pick(3); n > 0; --n) pair.ids.insert(static_cast<uint16_t>(pick(8)));
  return pair;
}

void expectAsThePlainModel(const RandomPair& pair, size_t readBuffer, size_t writeBuffer,
                           const std::string& what) {
  SCOPED_TRACE(what + ", read buffer " + std::to_string(readBuffer) + ", write buffer " +
               std::to_string(writeBuffer));
  const ReferenceResult expected = referenceClean(pair.index, pair.data, pair.ids);
  MemEnv env;
  env.put("staidx0.mul", pair.index);
  env.put("statics0.mul", pair.data);
  PassRun run = pass(&env, pair.ids, readBuffer, writeBuffer);
  ASSERT_TRUE(run.status.ok()) << diagnosticLine(run.status);
  ASSERT_TRUE(env.get("statics0_n.mul") == expected.data);
  ASSERT_EQ(decodeIndex(env.get("staidx0_n.mul")), decodeIndex(expected.index));
  ASSERT_EQ(run.summary.deleted, expected.deleted);
  ASSERT_EQ(run.summary.droppedItems, expected.droppedItems);
}

TEST(CleanStatics, BlocksInEntryOrderComeOutAsThePlainModelWhateverBreaksTheirRun) {
  // About 200 KiB of data: several of the fast path's 64 KiB scans, and several buffers of the
  // smaller sizes, whose ends fall inside blocks and records. The first pair has nothing that
  // breaks the run of blocks; the others more and more.
  const uint32_t rates[] = {0, 5, 30, 200};
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    const uint32_t breaks = rates[(seed - 1) % 4];
    const RandomPair pair = mapShapedPair(seed, 7000, breaks);
    ASSERT_GT(pair.data.size(), 3 * RecordFilter::kMaxScanBytes);
    for (size_t readBuffer : {size_t{16}, size_t{23}, size_t{4096}, RecordFilter::kMaxScanBytes - 3,
                              RecordFilter::kMaxScanBytes + 5, size_t{1} << 20}) {
      for (size_t writeBuffer : {size_t{1}, size_t{1} << 20}) {
        expectAsThePlainModel(
            pair, readBuffer, writeBuffer,
            "seed " + std::to_string(seed) + ", breaks " + std::to_string(breaks) + "/1000");
      }
    }
  }
}

TEST(CleanStatics, WhatStopsARunOfFollowingBlocksComesOutAsThePlainModel) {
  // Blocks a, b, c, d lie one after another; each case puts one thing among their entries that
  // the fast path must not take as following on, at each place in the run, and at buffer sizes
  // whose ends fall before, inside and after it.
  auto block = [](uint32_t records, uint32_t tag) {
    std::string b;
    for (uint32_t r = 0; r < records; ++r) {
      b += recordBytes(static_cast<uint16_t>((r + tag) % 3), tag * 100 + r);  // 0 and 1 listed
    }
    return b;
  };
  const std::string a = block(5, 1), b = block(9, 2), c = block(1, 3), d = block(12, 4);
  const std::string data = a + b + c + "gap" + d + block(4, 5) + "xy";
  const int32_t atA = 0, atB = 35, atC = 98, atD = 108, atLast = 192;
  const std::vector<StaticIndexEntry> run{{atA, 35, 0}, {atB, 63, 1}, {atC, 7, 2}};
  struct Case {
    const char* what;
    StaticIndexEntry entry;
  };
  const Case cases[] = {
      {"the block after a gap", {atD, 84, 9}},
      {"a block before the cursor, named again", {atB, 63, 9}},
      {"a block ahead of the cursor", {atLast, 28, 9}},
      {"a block out of order that starts inside another", {atB + 7, 14, 9}},
      {"a length that is not a multiple of 7", {atLast, 30, 9}},
      {"a length that is not a multiple of 7, following on", {atD, 85, 9}},
      {"a length of 0 that points elsewhere", {atLast, 0, 9}},
      {"a length of 0 at offset 0", {0, 0, 9}},
      {"an empty entry", {-1, 63, 9}},
      {"an entry whose records are all listed", {atC, 7, 9}},
      {"a block to the end of the file, with trailing bytes", {atLast, 30, 9}},
  };
  const std::set<uint16_t> ids{0, 1};
  for (const Case& c : cases) {
    for (size_t at = 0; at <= run.size(); ++at) {
      std::vector<StaticIndexEntry> entries = run;
      entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), c.entry);
      entries.push_back({atD, 84, 10});  // after a gap
      const RandomPair pair{indexBytes(entries), data, ids};
      for (size_t readBuffer :
           {size_t{16}, size_t{17}, size_t{40}, size_t{100}, size_t{130}, kPassBufferSize}) {
        expectAsThePlainModel(pair, readBuffer, kPassBufferSize,
                              std::string(c.what) + " at " + std::to_string(at));
      }
    }
  }
}

// An Env whose data file ends at byte `cut` while its size still says more: another program cut
// it short after the pass looked at its size.
class CutShortEnv : public MemEnv {
 public:
  explicit CutShortEnv(uint64_t cut) : cut_(cut) {}
  using MemEnv::openReadable;
  Status openReadable(const std::string& path, Writers writers,
                      std::unique_ptr<ReadableFile>* file) override {
    Status s = MemEnv::openReadable(path, writers, file);
    if (s.ok() && path == "statics0.mul") file->reset(new CutShortFile(std::move(*file), cut_));
    return s;
  }

 private:
  class CutShortFile : public ReadableFile {
   public:
    CutShortFile(std::unique_ptr<ReadableFile> file, uint64_t cut)
        : file_(std::move(file)), cut_(cut) {}
    Status read(char* buf, size_t n, size_t* got) override {
      n = static_cast<size_t>(std::min<uint64_t>(n, pos_ < cut_ ? cut_ - pos_ : 0));
      Status s = file_->read(buf, n, got);
      pos_ += *got;
      return s;
    }
    Status seek(uint64_t pos) override {
      pos_ = pos;
      return file_->seek(pos);
    }
    Status size(uint64_t* bytes) override { return file_->size(bytes); }

   private:
    std::unique_ptr<ReadableFile> file_;
    uint64_t cut_;
    uint64_t pos_ = 0;
  };
  uint64_t cut_;
};

TEST(CleanStatics, ADataFileCutShortDuringTheRunFailsItAndKeepsTheEarlierPair) {
  const RandomPair pair = mapShapedPair(3, 3000, 0);
  const std::vector<StaticIndexEntry> entries = decodeIndex(pair.index);
  for (uint64_t cut : {uint64_t{0}, uint64_t{1000}, uint64_t{70000}, pair.data.size() - 1}) {
    // The first entry whose block the file no longer holds whole.
    size_t first = 0;
    while (isEmptyEntry(entries[first]) ||
           entries[first].offset + uint64_t{entries[first].length} <= cut) {
      ++first;
    }
    for (size_t readBuffer : {size_t{16}, size_t{4096}, size_t{1} << 20}) {
      SCOPED_TRACE("cut at " + std::to_string(cut) + ", read buffer " + std::to_string(readBuffer));
      CutShortEnv env(cut);
      env.put("staidx0.mul", pair.index);
      env.put("statics0.mul", pair.data);
      env.put("statics0_n.mul", "earlier data");
      env.put("staidx0_n.mul", "earlier index");
      PassRun run = pass(&env, pair.ids, readBuffer);
      EXPECT_EQ(run.status.code(), Status::kCorrupt);
      EXPECT_EQ(run.error, "statics-clean: statics0.mul: entry " + std::to_string(first) +
                               ": the file ends at byte " + std::to_string(cut) +
                               ", before the end of a block its index names; no "
                               "new pair was written\n");
      EXPECT_EQ(env.get("statics0_n.mul"), "earlier data");
      EXPECT_EQ(env.get("staidx0_n.mul"), "earlier index");
      EXPECT_EQ(env.names(), kPairAndOutputNames);
    }
  }
}

}  // namespace
}  // namespace statics_clean
