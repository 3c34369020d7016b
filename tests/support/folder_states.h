// The folders that the tests of the commit's states start from: a small folder of inputs, the
// folder a run leaves at each state of a commit, with its journal as the run writes it, and the
// check that a folder holding what the tool did not put there is refused and then, put right,
// goes through.

#ifndef STATICS_CLEAN_TESTS_SUPPORT_FOLDER_STATES_H_
#define STATICS_CLEAN_TESTS_SUPPORT_FOLDER_STATES_H_

#include <functional>
#include <string>

#include "commit/folder_state.h"
#include "commit/pair_journal.h"
#include "file_names.h"
#include "support/mem_env.h"

namespace statics_clean {

// The names of the folder ".".
extern const FileNames kNames;

// A small folder of inputs ("todelete.txt" lists 1), and an earlier pair if asked.
MemEnv smallInputs(bool earlierPair = false, MemEnv::FileIds fileIds = MemEnv::FileIds::kStable);

// The state readFolder reads env in; a failure to read fails the test.
PairState stateOf(MemEnv& env);

// The record a run writes of the files of env (the temporaries, and the earlier data file if
// there is one), in this version's form.
CommitRecord recordOf(MemEnv& env);
// A commit record as version 1.1.0 wrote it, of files named by their identity: the line with
// its CRC-32 (computed here bit by bit, apart from the tool's).
std::string versionOneRecord(const CommitRecord& record);

// The folder a run leaves in kCommitReady: smallInputs with the temporaries "new data" and "new
// index" and the journal's commit record; the states after it are made from it by the commit's
// renames. versionOne: the journal as version 1.1.0 wrote it.
MemEnv commitReady(bool earlier, MemEnv::FileIds fileIds = MemEnv::FileIds::kStable,
                   bool versionOne = false);

// Runs the tool on env, which holds something the tool did not put there: the run must end
// with exit 1 and message, having changed nothing; once fix() has put it right, the next run
// must succeed and leave a clean folder.
void expectRefusedThenFixed(MemEnv& env, const std::string& message,
                            const std::function<void(MemEnv&)>& fix);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_TESTS_SUPPORT_FOLDER_STATES_H_
