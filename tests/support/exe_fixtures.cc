/*
 * Builds the input pairs that the end-to-end tests write into a real temporary folder, checks a
 * run's new pair against the plain model referenceClean, and polls a running executable until some
 * condition holds. smallPair and manyEntries make their index and data bytes with the pair_builder
 * helpers, and putPair writes them under the input names. largePair builds its million-entry pair
 * on first use and keeps it for the rest of the test process. waitUntilWriting is waitUntil with
 * the temporary data file's presence as its condition.
 */
#include "support/exe_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "support/pair_builder.h"

namespace statics_clean {

InputPair smallPair() {
  std::vector<StaticIndexEntry> entries;
  std::string data;
  for (uint32_t i = 0; i < 250; ++i) {
    // Entries 5, 15, …, 245 (25 of the 250) carry the -1 offset of an empty entry.
    if (i % 10 == 5) {
      entries.push_back({-1, 0, 0});
      continue;
    }
    StaticIndexEntry e{static_cast<int32_t>(data.size()), 0, i};
    // Entry i holds i % 6 records, the r-th of item (i + r) % 10. For example, entry 11 holds five
    // records of items 1 to 5. An entry with i % 6 == 0 gets no records and a length of 0, but it
    // keeps a real offset rather than -1.
    for (uint32_t r = 0; r < i % 6; ++r)
      data += recordBytes(static_cast<uint16_t>((i + r) % 10), i);
    // The length is measured after the records are appended: the data's new end minus the offset
    // where the entry began.
    e.length = static_cast<uint32_t>(data.size()) - static_cast<uint32_t>(e.offset);
    entries.push_back(e);
  }
  return {indexBytes(entries), data};
}

void putPair(const TempDir& dir, const InputPair& pair) {
  writeFile(dir.file("staidx0.mul"), pair.index);
  writeFile(dir.file("statics0.mul"), pair.data);
}

InputPair manyEntries(uint32_t count) {
  std::vector<StaticIndexEntry> entries;
  std::string data;
  for (uint32_t i = 0; i < count; ++i) {
    // Entry i points at offset (i % 1000) * 7 with length 7, so entries cycle through the 1,000
    // records. For example, entry 1234 points at offset 1638. The stride and length of 7 take each
    // record to be 7 bytes.
    entries.push_back({static_cast<int32_t>(i % 1000 * 7), 7, 0});
  }
  for (uint32_t i = 0; i < 1000; ++i) data += recordBytes(static_cast<uint16_t>(i), i);
  return {indexBytes(entries), data};
}

const InputPair& largePair() {
  // Built on the first call only and never freed, so the pair is made once per process and is
  // still there during static destruction.
  static const InputPair* pair = new InputPair(manyEntries(1000000));
  return *pair;
}

void putLargePair(const TempDir& dir, const std::string& list) {
  putPair(dir, largePair());
  writeFile(dir.file("todelete.txt"), list);
}

void expectResult(const TempDir& dir, const std::set<uint16_t>& ids) {
  ReferenceResult expected =
      referenceClean(readFile(dir.file("staidx0.mul")), readFile(dir.file("statics0.mul")), ids);
  EXPECT_TRUE(readFile(dir.file("staidx0_n.mul")) == expected.index);
  EXPECT_TRUE(readFile(dir.file("statics0_n.mul")) == expected.data);
}

std::string fullPathOf(const std::string& folder) {
#ifdef _WIN32
  std::string path = windowsPath(folder);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
#else
  // std::filesystem::canonical resolves links and throws if the folder does not exist.
  return std::filesystem::canonical(folder).string();
#endif
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

void waitUntil(RunningExe& exe, const std::function<bool()>& done, const std::string& what) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!done()) {
    // Once the run has exited, done() is checked one last time, because the run may have made it
    // true just before ending. The ASSERT then leaves this void function.
    if (exe.exited()) {
      ASSERT_TRUE(done()) << "the run ended before " << what;
      return;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no " << what << " in two minutes";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void waitUntilWriting(RunningExe& exe, const TempDir& dir) {
  waitUntil(
      exe, [&] { return exists(dir.file("statics0_n.mul.tmp")); }, "temporary");
}

}  // namespace statics_clean
