/*
 * Builds the in-memory folders that the commit-state tests start from, and checks them.
 * smallInputs puts the inputs in place as files already on disk. commitReady adds the two
 * temporaries and a journal whose record is computed from those same files, either in the current
 * encoding (recordOf) or as an identity-based text line (versionOneRecord). stateOf reads a folder
 * back through readFolder. expectRefusedThenFixed runs the tool twice around a caller's fix, using
 * snapshots to show that the refused run changed nothing.
 */
#include "support/folder_states.h"

#include <gtest/gtest.h>

#include "commit/content_digest.h"
#include "diagnostics.h"
#include "support/fixtures.h"
#include "support/pair_builder.h"
#include "support/tool_run.h"

namespace statics_clean {

const FileNames kNames(".");

MemEnv smallInputs(bool earlierPair, MemEnv::FileIds fileIds) {
  MemEnv env;
  // Set before the first put, because newFile reads fileIds as each file is made; files made
  // earlier would keep IDs of the mode that was set then.
  env.fileIds = fileIds;
  env.put("todelete.txt", "1\n");
  env.put("staidx0.mul", indexBytes({{0, 21, 7}, {-1, 0, 0}, {21, 7, 9}}));
  env.put("statics0.mul",
          recordBytes(1, 1) + recordBytes(2, 2) + recordBytes(1, 3) + recordBytes(3, 4));
  if (earlierPair) putEarlierPair(&env);
  return env;
}

PairState stateOf(MemEnv& env) {
  FolderReading reading;
  Status s = readFolder(&env, kNames, &reading);
  EXPECT_TRUE(s.ok()) << diagnosticLine(s);
  // The state and the foreign status must agree: kForeign always carries a failed status, and
  // every other state carries an OK one.
  EXPECT_EQ(reading.state == PairState::kForeign, !reading.foreign.ok());
  return reading.state;
}

CommitRecord recordOf(MemEnv& env) {
  CommitRecord record;
  // Each temporary is recorded by its size and content digest, so the record depends on the bytes
  // written and not on the file's identity.
  for (const auto& [name, recorded] : {std::make_pair("statics0_n.mul.tmp", &record.newData),
                                       std::make_pair("staidx0_n.mul.tmp", &record.newIndex)}) {
    ContentDigest digest;
    const std::string bytes = env.get(name);
    digest.add(bytes.data(), bytes.size());
    *recorded = recordWritten(bytes.size(), digest.value());
  }
  record.hadEarlierData = env.has("statics0_n.mul");
  if (record.hadEarlierData) {
    const uint64_t size = env.get("statics0_n.mul").size();
    // The earlier data file is recorded at its present size; if recordMoved fails, the test fails
    // but the partly filled record is still returned.
    EXPECT_TRUE(recordMoved(&env, "statics0_n.mul", size, &record.earlierData).ok());
  }
  return record;
}

std::string versionOneRecord(const CommitRecord& r) {
  auto file = [](const RecordedFile& f) {
    return std::to_string(f.volume) + ":" + std::to_string(f.fileId) + ":" + std::to_string(f.size);
  };
  const std::string body = "commit data " + file(r.newData) + " index " + file(r.newIndex) +
                           " earlier " + (r.hadEarlierData ? file(r.earlierData) : "none");
  // The register starts at all ones, takes each byte low bit first, and is inverted when printed.
  // This keeps the check independent of the tool's own CRC code.
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : body) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ ((crc & 1u) ? 0xEDB88320u : 0u);
  }
  // 16 bytes hold the eight hex digits and the terminating null.
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", ~crc);
  return body + " crc=" + hex + "\n";
}

MemEnv commitReady(bool earlier, MemEnv::FileIds fileIds, bool versionOne) {
  MemEnv env = smallInputs(earlier, fileIds);
  env.put("statics0_n.mul.tmp", "new data");
  env.put("staidx0_n.mul.tmp", "new index");
  if (!versionOne) {
    env.put("statics-clean.journal", kJournalHeader + encodeCommitRecord(recordOf(env)));
    return env;
  }
  CommitRecord record;
  // Only volume, the low 64 bits of the ID and size are recorded, so under FileIds::kSharedLow64
  // every file recorded this way carries the same fileId.
  auto byIdentity = [&env](const std::string& name) {
    FileInfo info;
    EXPECT_TRUE(env.fileInfo(name, &info).ok()) << name;
    RecordedFile f;
    f.byIdentity = true;
    f.volume = info.volume;
    f.fileId = info.fileId;
    f.size = info.size;
    return f;
  };
  record.newData = byIdentity("statics0_n.mul.tmp");
  record.newIndex = byIdentity("staidx0_n.mul.tmp");
  record.hadEarlierData = env.has("statics0_n.mul");
  if (record.hadEarlierData) record.earlierData = byIdentity("statics0_n.mul");
  env.put("statics-clean.journal", kJournalHeaderV1 + versionOneRecord(record));
  return env;
}

void expectRefusedThenFixed(MemEnv& env, const std::string& message,
                            const std::function<void(MemEnv&)>& fix) {
  // Taken before the run so that the comparison after it can prove the refused run left every name
  // and byte as it was.
  const std::string before = snapshot(env);
  RunResult run = runToolIn(&env);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, message);
  EXPECT_EQ(snapshot(env), before);
  // fix changes env in place, between the refused run and the one that must succeed.
  fix(env);
  RunResult next = runToolIn(&env);
  EXPECT_EQ(next.exitStatus, 0) << next.err;
  EXPECT_TRUE(env.has("staidx0_n.mul") && env.has("statics0_n.mul"));
  EXPECT_EQ(stateOf(env), PairState::kClean);
}

}  // namespace statics_clean
