#include "commit/output_pair.h"

#include <cassert>
#include <cstring>
#include <new>

#include "commit/pair_journal.h"
#include "commit/refusals.h"

namespace statics_clean {

namespace {

// Refuses an input that is reached through a symbolic link and is the file under one of the
// names the commit replaces, moves or removes. The commit would rename its new file over that
// name: the link would then lead to the new file, so that an input the tool promises only to read
// would change, and a run killed between the renames would leave the inputs a mixed pair. The
// file is told by its identity, so that a link given by an absolute path, or through another
// link, is found as well. A hard link is no such input: a rename replaces the name, and the
// input keeps its file.
Status checkInputNotLinkedToOutput(Env* env, const FileNames& names, const std::string& input) {
  FileInfo info;
  Status s = env->fileInfo(input, &info);
  if (s.code() == Status::kNotFound) return Status::OK();
  if (!s.ok()) return s;
  if (info.kind != FileKind::kSymlink) return Status::OK();
  FileInfo linked;
  s = env->linkedFileInfo(input, &linked);
  if (s.code() == Status::kNotFound) return Status::OK();
  if (!s.ok()) return s;
  for (const std::string* own : {&names.newIndex, &names.newData, &names.tempIndex, &names.tempData,
                                 &names.dataBackup, &names.legacyDataBackup}) {
    FileInfo other;
    s = env->fileInfo(*own, &other);
    if (s.code() == Status::kNotFound) continue;
    if (!s.ok()) return s;
    if (other.kind == FileKind::kRegular && other.volume == linked.volume &&
        other.fileIdHigh == linked.fileIdHigh && other.fileId == linked.fileId) {
      return inputLinkedToOutput(input, *own);
    }
  }
  return Status::OK();
}

}  // namespace

OutputPair::OutputPair(Env* env, const FileNames& names) : env_(env), names_(names) {}

OutputPair::~OutputPair() {
  if (step_ == Step::kBegun) abandon();
}

void OutputPair::assertStep(Step step, PairState state) const {
  assert(step_ == step);
  assert((journal_ != nullptr) == (step == Step::kBegun));
  assert(stateHolds(state, sight_));
  (void)step;
  (void)state;
}

Status OutputPair::begin() {
  assertStep(Step::kIdle, PairState::kClean);
  // Steps 4 to 6 replace the earlier outputs; what would stop them, or make them change an
  // input, is refused now, while nothing has been written.
  for (const std::string* input : {&names_.index, &names_.data}) {
    Status s = checkInputNotLinkedToOutput(env_, names_, *input);
    if (!s.ok()) return s;
  }
  for (const std::string* path : {&names_.newData, &names_.newIndex}) {
    FileInfo info;
    Status s = env_->fileInfo(*path, &info);
    if (s.code() == Status::kNotFound) continue;
    if (!s.ok()) return s;
    if (info.kind != FileKind::kRegular) return notWrittenByTool(*path, info.kind);
    if (info.readOnly) return readOnlyOutput(*path);
    if (info.inUse) return heldOutput(*path);
  }
  // Step 1: the journal, on disk with its name before any temporary exists.
  // It is the run's first file of its own in the folder: where the disk is full, or the folder
  // may not be written, this is where the run finds out, and says what to do.
  Status s = env_->createWritable(names_.journal, &journal_);
  if (!s.ok()) return journalNotWritten(s);
  step_ = Step::kBegun;
  sight_.journal = true;
  s = journal_->append(kJournalHeader, std::strlen(kJournalHeader));
  if (s.ok()) s = journal_->sync();
  if (!s.ok()) return journalNotWritten(s);
  return syncFolder(env_, names_);
}

Status OutputPair::createData(std::unique_ptr<WritableFile>* file) {
  assertStep(Step::kBegun, sight_.tempIndex ? PairState::kWriting : PairState::kJournalOnly);
  Status s = env_->createWritable(names_.tempData, file);
  sight_.tempData = s.ok();
  return s;
}

Status OutputPair::createIndex(std::unique_ptr<WritableFile>* file) {
  assertStep(Step::kBegun, sight_.tempData ? PairState::kWriting : PairState::kJournalOnly);
  Status s = env_->createWritable(names_.tempIndex, file);
  sight_.tempIndex = s.ok();
  return s;
}

void OutputPair::abandon() {
  if (step_ != Step::kBegun) return;
  step_ = Step::kAbandoned;
  journal_.reset();
  // The undo of kWriting, as recovery makes it, of only what this run created.
  Status s = removeTemporaries(env_, names_, sight_.tempData, sight_.tempIndex);
  if (s.ok()) removeJournal(env_, names_);
}

Status OutputPair::commit(Status* warning) {
  assertStep(Step::kBegun, PairState::kWriting);
  assert(sight_.tempData && sight_.tempIndex);
  *warning = Status::OK();
  bool undoable = true;      // the earlier index is still in place
  bool pairDurable = false;  // the new pair is on disk to stay
  Status s;
  try {
    // 3. The commit record names what the commit moves, and is on disk before the first rename;
    //    so are the temporaries' names.
    CommitRecord record;
    s = env_->fileInfo(names_.tempData, &record.newData);
    if (s.ok()) s = env_->fileInfo(names_.tempIndex, &record.newIndex);
    if (s.ok()) {
      s = env_->fileInfo(names_.newData, &record.earlierData);
      record.hadEarlierData = s.ok();
      if (s.code() == Status::kNotFound) s = Status::OK();
    }
    if (s.ok()) {
      const std::string line = encodeCommitRecord(record);
      s = journal_->append(line.data(), line.size());
      if (s.ok()) s = journal_->sync();
      if (s.ok()) s = journal_->close();
      if (!s.ok()) s = journalNotWritten(s);
    }
    if (s.ok()) s = syncFolder(env_, names_);
    if (!s.ok()) {
      abandon();
      return s;
    }
    journal_.reset();
    step_ = Step::kCommitted;  // from here on, a failure is undone as recovery undoes it
    sight_.committed = true;
    sight_.hadEarlierData = sight_.data = record.hadEarlierData;
    assertStep(Step::kCommitted, PairState::kCommitReady);

    // 4. An earlier data file is moved aside. A failure here concerns the earlier output, not
    //    the backup name it was to take.
    if (record.hadEarlierData) {
      s = env_->renameReplacing(names_.newData, names_.dataBackup);
      s = s.about(names_.newData);
      if (s.ok()) {
        sight_.data = false;
        sight_.backup = true;
        assertStep(Step::kCommitted, PairState::kEarlierAside);
        s = syncFolder(env_, names_);
      }
    }
    // 5. The new data file.
    if (s.ok()) {
      s = env_->renameReplacing(names_.tempData, names_.newData);
      if (s.ok()) {
        sight_.tempData = false;
        sight_.data = sight_.dataIsNew = true;
        assertStep(Step::kCommitted, PairState::kNewDataInPlace);
        s = syncFolder(env_, names_);
      }
    }
    // 6. The new index. The earlier index is gone: from here the new pair stands, and there is
    //    no going back.
    if (s.ok()) s = env_->renameReplacing(names_.tempIndex, names_.newIndex);
    if (!s.ok()) {
      Status undone = recoverOutputPair(env_, names_);
      if (undone.ok() && record.hadEarlierData) {
        return s.adding("; the earlier pair was kept");
      }
      return s;
    }
    undoable = false;
    sight_.tempIndex = false;
    sight_.indexIsNew = true;
    assertStep(Step::kCommitted,
               record.hadEarlierData ? PairState::kPairInPlace : PairState::kJournalOnly);
    s = syncFolder(env_, names_);
    if (!s.ok()) {
      // The disk may still hold the state before the rename, which the next recovery takes back
      // to the earlier pair with the journal and the backup: both stay.
      return s.adding("; the new pair is in place, but a power cut may undo it");
    }
    pairDurable = true;
    // 7. The earlier data file. Its removal is synced before the journal goes: a backup that
    //    came back without the journal could not be told for the tool's.
    if (record.hadEarlierData) {
      s = env_->removeFile(names_.dataBackup);
      if (!s.ok()) {
        *warning = leftBehind(s, names_.dataBackup);
        return Status::OK();
      }
      s = syncFolder(env_, names_);
      if (!s.ok()) {
        *warning = s.adding("; the next run tidies up");
        return Status::OK();
      }
      sight_.backup = false;
      assertStep(Step::kCommitted, PairState::kJournalOnly);
    }
    // 8. The journal, as recovery removes it.
    s = removeJournal(env_, names_);
    if (!s.ok()) {
      *warning = leftBehind(s, names_.journal);
      return Status::OK();
    }
    sight_ = FolderSight();
    assertStep(Step::kCommitted, PairState::kClean);
    return Status::OK();
  } catch (const std::bad_alloc&) {
    // Memory ran out in the middle (building an error, say). Once the pair is on disk the run
    // has succeeded, and the next run removes what is left; before the index was renamed, undo
    // as above; in between, leave it to the next run, as above.
    if (pairDurable) return Status::OK();
    if (step_ == Step::kBegun) abandon();
    if (step_ == Step::kCommitted && undoable) recoverOutputPair(env_, names_);
    throw;
  }
}

}  // namespace statics_clean
