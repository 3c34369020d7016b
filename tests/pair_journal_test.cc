// The journal's text, and what proves a file the one its commit record names: the digest of its
// size and bytes, or, in a journal of version 1.1.0, its identity.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commit/content_digest.h"
#include "commit/pair_journal.h"
#include "commit/recorded_file.h"
#include "diagnostics.h"
#include "support/fault_env.h"
#include "support/mem_env.h"

namespace statics_clean {
namespace {

// ---- The digest ----

uint64_t digestOf(const std::string& bytes) {
  ContentDigest d;
  d.add(bytes.data(), bytes.size());
  return d.value();
}

TEST(ContentDigest, IsTheSameHowEverTheBytesAreCutAndTellsEveryChange) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7 + 3);
  // Every length up to past a few stripes of 64 bytes, cut at every point into two pieces and
  // into pieces of 1, 5 and 63 bytes: the same digest as one piece.
  for (size_t n = 0; n <= bytes.size(); n += n < 140 ? 1 : 23) {
    const std::string whole = bytes.substr(0, n);
    const uint64_t expected = digestOf(whole);
    for (size_t cut = 0; cut <= n; ++cut) {
      ContentDigest d;
      d.add(whole.data(), cut);
      d.add(whole.data() + cut, n - cut);
      ASSERT_EQ(d.value(), expected) << n << " bytes cut at " << cut;
    }
    for (size_t piece : {1, 5, 63}) {
      ContentDigest d;
      for (size_t at = 0; at < n; at += piece) d.add(whole.data() + at, std::min(piece, n - at));
      ASSERT_EQ(d.value(), expected) << n << " bytes in pieces of " << piece;
    }
  }
  // Each of these is another digest: every bit of every byte flipped, a byte more or less, zeros
  // added at the end, and words, halves of a stripe or two stripes swapped.
  std::set<uint64_t> seen;
  std::vector<std::string> variants = {bytes,
                                       bytes + '\0',
                                       bytes + std::string(64, '\0'),
                                       bytes.substr(0, bytes.size() - 1),
                                       std::string(),
                                       std::string(64, '\0'),
                                       std::string(128, '\0')};
  for (size_t i = 0; i < bytes.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string changed = bytes;
      changed[i] = static_cast<char>(changed[i] ^ (1 << bit));
      variants.push_back(changed);
    }
  }
  auto swapped = [&bytes](size_t a, size_t b, size_t n) {
    std::string s = bytes;
    for (size_t k = 0; k < n; ++k) std::swap(s[a + k], s[b + k]);
    return s;
  };
  variants.push_back(swapped(0, 8, 8));
  variants.push_back(swapped(0, 16, 16));
  variants.push_back(swapped(0, 64, 64));
  variants.push_back(swapped(64, 192, 64));
  for (const std::string& v : variants) seen.insert(digestOf(v));
  EXPECT_EQ(seen.size(), variants.size());
  // The digests a journal holds are read by later versions: the function never changes. These
  // are XXH3's 64-bit hashes with no seed, as xxHash 0.8 gives them.
  EXPECT_EQ(digestOf(""), 0x2D06800538D394C2u);
  EXPECT_EQ(digestOf(bytes), 0xFD9AA0F0D62E0227u);
}

TEST(ContentDigest, NoWordOfTheDataCancelsTheBytesBeforeIt) {
  // The digest used before XXH3 multiplied each 8-byte word with a constant xored in: where a
  // word equalled that constant, the product was zero, and the word beside it counted for
  // nothing, so that files of 128 bytes that differed in their first byte had the same digest.
  // A constant of the data, at each place of the first two stripes, must not do that.
  const uint64_t words[] = {0x452821E638D01377u, 0xBE5466CF34E90C6Cu, 0, ~0ull};
  for (const uint64_t word : words) {
    for (size_t at = 0; at + 8 <= 128; at += 8) {
      std::string bytes(128, 'x');
      for (int k = 0; k < 8; ++k) bytes[at + k] = static_cast<char>(word >> (8 * k));
      std::string other = bytes;
      const size_t changed = at == 0 ? 8 : 0;  // a byte outside the word
      other[changed] = static_cast<char>(other[changed] ^ 1);
      EXPECT_NE(digestOf(bytes), digestOf(other)) << std::hex << word << " at " << std::dec << at;
    }
  }
}

TEST(ContentDigest, AFileIsReadWholeOrByItsEndsForItsDigestAndOneCutShortIsAnError) {
  MemEnv env;
  std::string bytes;
  for (int i = 0; bytes.size() < (3u << 20); ++i) bytes += std::to_string(i) + ",";  // > one read
  env.put("f", bytes);
  uint64_t digest = 0;
  ASSERT_TRUE(digestOfFile(&env, "f", bytes.size(), 0, &digest).ok());
  EXPECT_EQ(digest, digestOf(bytes));
  // Its ends: the first and the last 1000 bytes, one after the other.
  ASSERT_TRUE(digestOfFile(&env, "f", bytes.size(), 1000, &digest).ok());
  EXPECT_EQ(digest, digestOf(bytes.substr(0, 1000) + bytes.substr(bytes.size() - 1000)));
  // A file of no more than twice its ends is taken whole.
  env.put("small", bytes.substr(0, 2000));
  ASSERT_TRUE(digestOfFile(&env, "small", 2000, 1000, &digest).ok());
  EXPECT_EQ(digest, digestOf(bytes.substr(0, 2000)));
  // A read that gives less than asked for is read on from where it stopped; a file shorter than
  // its size is an error.
  FaultEnv shortRead(&env);
  shortRead.inject(FaultEnv::Mode::kShortRead, 2);  // the open, then the first read
  ASSERT_TRUE(digestOfFile(&shortRead, "f", bytes.size(), 0, &digest).ok());
  EXPECT_EQ(digest, digestOf(bytes));
  EXPECT_EQ(diagnosticLine(digestOfFile(&env, "small", 2001, 0, &digest)),
            "statics-clean: small: the file ends at byte 2000, before its size of 2001 bytes\n");
}

// ---- What proves a file the recorded one ----

TEST(RecordedFile, AFileIsTheRecordedOneByItsSizeAndBytesWhateverItsIdentityOrTime) {
  // A file the run wrote is proved by all its bytes; one it moved, by its ends.
  MemEnv env;
  const std::string bytes(3 * kSampledBytes, 'a');
  env.put("f", bytes);
  FileInfo seen;
  ASSERT_TRUE(env.fileInfo("f", &seen).ok());
  const RecordedFile written = recordWritten(bytes.size(), digestOf(bytes));
  RecordedFile moved;
  ASSERT_TRUE(recordMoved(&env, "f", bytes.size(), &moved).ok());
  struct Case {
    const char* what;
    std::string bytes;  // under the name
    uint64_t otherId;   // for the identity it is seen with, if not 0
    bool writtenIsSame;
    bool movedIsSame;
  };
  auto changedAt = [&bytes](size_t at) {
    std::string b = bytes;
    b[at] = 'b';
    return b;
  };
  const Case cases[] = {
      {"itself", bytes, 0, true, true},
      {"itself, renumbered by a remount", bytes, 77, true, true},
      {"a copy of it", bytes, 78, true, true},
      {"a file of another size", bytes + "a", 0, false, false},
      {"a file changed at its start", changedAt(0), 0, false, false},
      {"a file changed at its end", changedAt(bytes.size() - 1), 0, false, false},
      // Where the proof of a moved file does not look.
      {"a file changed in its middle", changedAt(bytes.size() / 2), 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    env.put("g", c.bytes);
    FileInfo other;
    ASSERT_TRUE(env.fileInfo("g", &other).ok());
    if (c.otherId != 0) other.fileId = c.otherId, other.volume += 1;
    bool same = false;
    ASSERT_TRUE(isRecordedFile(&env, "g", other, written, &same).ok());
    EXPECT_EQ(same, c.writtenIsSame);
    ASSERT_TRUE(isRecordedFile(&env, "g", other, moved, &same).ok());
    EXPECT_EQ(same, c.movedIsSame);
  }
}

TEST(RecordedFile, AFileOfVersionOneIsProvedByItsIdentityAndSize) {
  RecordedFile v1;
  v1.byIdentity = true;
  v1.volume = 2049;
  v1.fileId = 1234567;
  v1.size = 700;
  FileInfo seen;
  seen.volume = 2049;
  seen.fileId = 1234567;
  seen.size = 700;
  MemEnv env;
  bool same = false;
  ASSERT_TRUE(isRecordedFile(&env, "f", seen, v1, &same).ok());
  EXPECT_TRUE(same);
  struct Change {
    const char* what;
    void (*apply)(FileInfo*);
  };
  const Change changes[] = {
      {"another file ID", [](FileInfo* f) { f->fileId += 1; }},
      {"another volume", [](FileInfo* f) { f->volume += 1; }},
      {"another size", [](FileInfo* f) { f->size += 7; }},
  };
  for (const Change& c : changes) {
    FileInfo other = seen;
    c.apply(&other);
    ASSERT_TRUE(isRecordedFile(&env, "f", other, v1, &same).ok());
    EXPECT_FALSE(same) << c.what;
  }
}

// ---- The journal's text ----

CommitRecord sampleRecord(bool hadEarlierData) {
  CommitRecord r;
  r.newData = recordWritten(700, 0x0123456789abcdefu);
  r.newIndex = recordWritten(1200, 0xFFFFFFFFFFFFFFFFu);  // every bit of a digest can be set
  r.hadEarlierData = hadEarlierData;
  if (hadEarlierData) {
    r.earlierData.size = 0;
    r.earlierData.digest = 0x8000000000000000u;
  }
  return r;
}

void expectSameFile(const RecordedFile& read, const RecordedFile& written) {
  EXPECT_EQ(read.size, written.size);
  EXPECT_EQ(read.digest, written.digest);
  EXPECT_EQ(read.wholeDigest, written.wholeDigest);
  EXPECT_EQ(read.byIdentity, written.byIdentity);
  EXPECT_EQ(read.volume, written.volume);
  EXPECT_EQ(read.fileId, written.fileId);
}

void expectSameRecord(const CommitRecord& read, const CommitRecord& written) {
  expectSameFile(read.newData, written.newData);
  expectSameFile(read.newIndex, written.newIndex);
  EXPECT_EQ(read.hadEarlierData, written.hadEarlierData);
  if (written.hadEarlierData) expectSameFile(read.earlierData, written.earlierData);
}

const char* holdsName(JournalHolds holds) {
  switch (holds) {
    case JournalHolds::kNoHeader: return "no header";
    case JournalHolds::kHeader: return "header";
    case JournalHolds::kRecord: return "record";
  }
  return "?";
}

TEST(PairJournal, ACommitRecordReadsBackAndEveryTornEndVouchesOnlyForWhatCameBeforeIt) {
  const size_t headerSize = std::strlen(kJournalHeader);
  for (bool hadEarlierData : {true, false}) {
    SCOPED_TRACE(hadEarlierData ? "with an earlier data file" : "without");
    const CommitRecord record = sampleRecord(hadEarlierData);
    const std::string whole = kJournalHeader + encodeCommitRecord(record);
    JournalContents read;
    ASSERT_TRUE(parseJournal(whole, &read));
    ASSERT_EQ(read.holds, JournalHolds::kRecord);
    EXPECT_EQ(read.version, 2);
    expectSameRecord(read.record, record);
    // A power cut keeps any prefix of what was not synced, and zeros may stand where the rest of
    // the line being written had not reached the disk. Before the first line is whole, no
    // temporary existed: the journal vouches for none; after it, for temporaries but no rename;
    // the record counts only whole.
    for (size_t n = 0; n < whole.size(); ++n) {
      const size_t lineEnd = n < headerSize ? headerSize : whole.size();
      for (size_t zeros : {size_t{0}, lineEnd - n}) {
        const std::string torn = whole.substr(0, n) + std::string(zeros, '\0');
        JournalContents t;
        SCOPED_TRACE(std::to_string(n) + " bytes and " + std::to_string(zeros) + " zeros");
        ASSERT_TRUE(parseJournal(torn, &t));
        EXPECT_STREQ(holdsName(t.holds),
                     holdsName(n < headerSize ? JournalHolds::kNoHeader : JournalHolds::kHeader));
      }
    }
  }
}

TEST(PairJournal, AJournalOfVersionOneIsStillRead) {
  // Written by version 1.1.0, which named a file by its volume and 64-bit file index in decimal.
  const std::string v1 = std::string(kJournalHeaderV1) +
                         "commit data 2049:1234567:700 index 2049:1234568:1200 earlier "
                         "2049:18446744073709551615:0 crc=b3e0af34\n";
  JournalContents read;
  ASSERT_TRUE(parseJournal(v1, &read));
  EXPECT_EQ(read.holds, JournalHolds::kRecord);
  EXPECT_EQ(read.version, 1);
  auto byIdentity = [](uint64_t fileId, uint64_t size) {
    RecordedFile f;
    f.byIdentity = true;
    f.volume = 2049;
    f.fileId = fileId;
    f.size = size;
    return f;
  };
  CommitRecord expected;
  expected.newData = byIdentity(1234567, 700);
  expected.newIndex = byIdentity(1234568, 1200);
  expected.hadEarlierData = true;
  expected.earlierData = byIdentity(18446744073709551615u, 0);
  expectSameRecord(read.record, expected);
  // Its torn ends vouch as this version's do.
  const size_t headerSize = std::strlen(kJournalHeaderV1);
  for (size_t n = 0; n < v1.size(); ++n) {
    JournalContents t;
    ASSERT_TRUE(parseJournal(v1.substr(0, n), &t)) << n;
    EXPECT_EQ(t.holds, n < headerSize ? JournalHolds::kNoHeader : JournalHolds::kHeader) << n;
  }
}

TEST(PairJournal, AnythingElseIsNotAJournalOfTheTools) {
  const std::string record = encodeCommitRecord(sampleRecord(true));
  ASSERT_EQ(record.compare(0, 16, "commit data 700:"), 0);
  std::string flipped = record;
  flipped[std::strlen("commit data 7")] ^= 1;  // one digit of the new data file's size
  std::string badCrc = record;
  badCrc[badCrc.size() - 2] = badCrc[badCrc.size() - 2] == '0' ? '1' : '0';
  const std::string v1Record =
      "commit data 2049:1234567:700 index 2049:1234568:1200 earlier none crc=1dfee102\n";
  const std::string header = kJournalHeader;
  struct Case {
    std::string bytes;
    bool isJournal;
  };
  const Case cases[] = {
      {"somebody's notes\n", false},
      {"statics-clean journal 3\n", false},
      // The right first line with its end missing is a torn one.
      {"statics-clean journal 2", true},
      {"statics-clean", true},
      {header + flipped, false},
      {header + badCrc, false},
      {header + record + record, false},
      {header + record + "x", false},
      {header + "commit whatever crc=00000000\n", false},
      {header + std::string(2000, 'c'), false},
      // A torn end must be the beginning of a record, and nothing but zeros after it.
      {header + "hello", false},
      {header + "commit data 700:zz", false},
      {header + "commit data 700:0123", true},
      {header + "commit data 700:-1", false},
      {header + record.substr(0, 20) + std::string(3, '\0') + "1", false},
      {header + record.substr(0, 20) + std::string(30, '\0'), true},
      {header + "commit data 2049:1234567:700 index", false},  // a file of version 1
      {kJournalHeaderV1 + record, false},
      {header + v1Record, false},
      {kJournalHeaderV1 + v1Record, true},
      // Zeros alone stand only where the first line was: it is synced before anything follows.
      {std::string(header.size(), '\0'), true},
      {std::string(header.size() + 1, '\0'), false},
      {"statics-clean jour" + std::string(6, '\0'), true},
      {"statics-clean jour" + std::string(7, '\0'), false},
  };
  for (const Case& c : cases) {
    JournalContents read;
    EXPECT_EQ(parseJournal(c.bytes, &read), c.isJournal) << c.bytes;
  }
}

}  // namespace
}  // namespace statics_clean
