// The folders that the walks over a run's operations start from, and the checks of what a run
// leaves in them: the earlier pair as it was, or the new pair whole, and nothing else.

#ifndef STATICS_CLEAN_TESTS_SUPPORT_FIXTURES_H_
#define STATICS_CLEAN_TESTS_SUPPORT_FIXTURES_H_

#include <cstdint>
#include <set>
#include <string>

#include "commit/outcomes.h"
#include "file_names.h"
#include "support/mem_env.h"
#include "support/process.h"
#include "util/env.h"
#include "util/status.h"

namespace statics_clean {

// The names of a folder that holds the inputs, and of one that holds an output pair too; and the
// same without the deletion list, as the pass, given its list directly, is tested.
extern const std::set<std::string> kInputNames;
extern const std::set<std::string> kInputAndOutputNames;
extern const std::set<std::string> kPairNames;
extern const std::set<std::string> kPairAndOutputNames;

// The one line a run ends with when it finds another run's lock held.
extern const char kLockMessage[];

// Puts an earlier output pair, "earlier index" and "earlier data", which no run writes.
void putEarlierPair(MemEnv* env);

// The one line a run ends with when it finds, under the name of one of its files, something that
// is not its own (what says what it is).
std::string foreignRefusal(const std::string& name, const std::string& what);

// The line a run in the folder of names ends with for failure, with what became of the pair, as
// the driver says it (wording.h). REQUIRES: !failure.ok().
std::string failureLine(const Status& failure, const FileNames& names = FileNames("."),
                        PairOutcome left = PairOutcome::kNoNewPair);

// "a directory", "a symbolic link", "a device or a pipe": what a refusal calls the kind of thing
// it found; "a regular file" for the rest.
const char* kindWords(FileKind kind);

// Everything a folder holds, as one string to compare: each name with its file's size and bytes,
// or with what else stands there (on disk: recursively, and a link with its target). The sizes
// keep two folders that differ from giving the same string.
std::string snapshot(const MemEnv& env);
std::string snapshot(const TempDir& dir);

// The same on disk: the earlier pair put in dir, and the check that dir holds it.
void putEarlierPair(const TempDir& dir);
void expectEarlierPair(const TempDir& dir);
// The names, sorted, of a real folder that holds the inputs and an output pair and nothing else:
// no temporary, backup, journal or lock left behind.
extern const std::vector<std::string> kCleanFolder;

// A synthetic pair: `entries` entries, of which those whose number is emptyAt modulo emptyEvery
// are empty and each other one, entry i, is a block of 1 + i % maxRecords records, the r-th of
// item r % items; with repeatFirst, one more entry names the first block again (read again from
// far back: a seek).
struct PairShape {
  uint32_t entries;
  uint32_t emptyEvery;
  uint32_t emptyAt;
  uint32_t maxRecords;
  uint16_t items;
  bool repeatFirst;
};

// A folder with the pair of shape, "todelete.txt" holding list, and an earlier pair if asked, on
// a file system whose file IDs behave as fileIds says.
MemEnv folderWithPair(const PairShape& shape, const std::string& list, bool earlierPair,
                      MemEnv::FileIds fileIds = MemEnv::FileIds::kStable);

// The new pair a successful run writes.
struct NewPair {
  std::string index;
  std::string data;
};

// env holds the inputs and the earlier pair exactly as they were (or no output, without one).
void expectEarlierPair(const MemEnv& env, bool earlierPair);
// env holds the inputs and exactly the new pair.
void expectNewPair(const MemEnv& env, const NewPair& pair);
// What the next run's recovery makes of env (in a copy) is exactly the earlier pair or exactly
// the new one, never a mix of both, and the new one when newPromised (the run had printed its
// count). A lock file that a killed run left is not part of the pair: the next run takes it over.
void expectRecoversToEarlierOrNew(const MemEnv& env, const NewPair& pair, bool earlierPair,
                                  bool newPromised = false);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_TESTS_SUPPORT_FIXTURES_H_
