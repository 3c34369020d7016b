#include "commit/output_pair.h"

#include <cassert>
#include <cstring>
#include <new>

#include "commit/outcomes.h"
#include "commit/pair_journal.h"

namespace statics_clean {

namespace {

// Refuses an input that is reached through a symbolic link and is the file under one of the
// names the commit replaces, moves or removes. The commit would rename its new file over that
// name: the link would then lead to the new file, so that an input the tool promises only to read
// would change, and a run killed between the renames would leave the inputs a mixed pair. The
// file is told by its identity, looked at now, so that a link given by an absolute path, or
// through another link, is found as well. A hard link is no such input: a rename replaces the
// name, and the input keeps its file.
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
  for (const std::string* own : names.inRoles(kOutput | kTemporary | kBackup)) {
    FileInfo other;
    s = env->fileInfo(*own, &other);
    if (s.code() == Status::kNotFound) continue;
    if (!s.ok()) return s;
    if (other.kind == FileKind::kRegular && sameIdentity(other, linked)) {
      return inputLinkedToOutput(input, *own);
    }
  }
  return Status::OK();
}

}  // namespace

OutputPair::OutputPair(Env* env, const FileNames& names, Reporter* reporter)
    : env_(env), names_(names), reporter_(reporter) {}

OutputPair::~OutputPair() { abandon(); }

void OutputPair::enter(PairState next) {
  state_ = next;
  assertFolderIn(env_, names_, next);
}

Status OutputPair::begin() {
  assert(state_ == PairState::kClean && journal_ == nullptr);
  for (const std::string* input : names_.inRoles(kInput)) {
    Status s = checkInputNotLinkedToOutput(env_, names_, *input);
    if (!s.ok()) return s;
  }
  // An earlier output that steps 4 to 6 could not replace is refused while nothing is written.
  Status s = checkMovable(env_, names_.inRoles(kOutput), true);
  if (!s.ok()) return s;
  // 1. The journal, on disk with its name before any temporary exists. It is the run's first
  //    file of its own in the folder: where the disk is full, or the folder may not be written,
  //    this is where the run finds out, and says what to do.
  s = env_->createWritable(names_.journal, &journal_);
  if (!s.ok()) return s;
  state_ = PairState::kJournalOnly;  // the journal is there, to be removed if what follows fails
  s = journal_->append(kJournalHeader, std::strlen(kJournalHeader));
  if (s.ok()) s = journal_->sync();
  if (!s.ok()) return s;
  s = syncFolder(env_, names_);
  if (s.ok()) enter(PairState::kJournalOnly);
  return s;
}

Status OutputPair::createTemporary(const std::string& path, Temporary* temporary,
                                   std::unique_ptr<WritableFile>* file) {
  assert(state_ == PairState::kJournalOnly || state_ == PairState::kWriting);
  assert(!temporary->created);
  std::unique_ptr<WritableFile> created;
  Status s = env_->createWritable(path, &created);
  if (!s.ok()) return s;
  temporary->created = true;
  *file = digestingFile(std::move(created), &temporary->digest);
  enter(PairState::kWriting);
  return s;
}

Status OutputPair::createData(std::unique_ptr<WritableFile>* file) {
  return createTemporary(names_.tempData, &data_, file);
}

Status OutputPair::createIndex(std::unique_ptr<WritableFile>* file) {
  return createTemporary(names_.tempIndex, &index_, file);
}

void OutputPair::abandon() {
  if (state_ != PairState::kJournalOnly && state_ != PairState::kWriting) return;
  journal_.reset();
  // The undo of kWriting, as recovery makes it, of only what this run created.
  Status s = removeTemporaries(env_, names_, data_.created, index_.created);
  if (s.ok()) s = env_->removeFile(names_.journal);
  state_ = s.ok() ? PairState::kClean : PairState::kForeign;  // else left to the next run
}

Status OutputPair::undo(const Status& failure, bool hadEarlierData, PairOutcome* left) {
  // The earlier index is still in place: recovery puts the earlier pair back. Where it cannot
  // even read the folder, the folder is where this run left it.
  *left = outcomeIn(state_, hadEarlierData);
  Status undone = recoverOutputPair(env_, names_, left);
  if (undone.ok()) {
    *left = PairOutcome::kNoNewPair;
    state_ = PairState::kClean;
    return failure;
  }
  // A state of the table that this object no longer follows: the next run recovers from it. The
  // user is told of both failures: what failed first, and, last, where the undo left the pair;
  // once, where the undo failed as the commit did: at the same file, with the same code and cause
  // (one another program holds).
  state_ = PairState::kForeign;
  if (undone.file() != failure.file() || undone.code() != failure.code() ||
      undone.cause() != failure.cause() || undone.finding() != failure.finding()) {
    reporter_->warning(failure.file(), failure.reason());
  }
  return undone;
}

Status OutputPair::commit(Status* warning, PairOutcome* left) {
  assert(state_ == PairState::kWriting && data_.created && index_.created);
  *warning = Status::OK();
  *left = PairOutcome::kNoNewPair;
  try {
    // 3. The commit record names the files the commit moves, and is on disk before the first
    //    rename; so are the temporaries' names.
    CommitRecord record;
    FileInfo info;
    Status s = env_->fileInfo(names_.tempData, &info);
    if (s.ok()) {
      record.newData = recordWritten(info.size, data_.digest.value());
      s = env_->fileInfo(names_.tempIndex, &info);
    }
    if (s.ok()) {
      record.newIndex = recordWritten(info.size, index_.digest.value());
      s = env_->fileInfo(names_.newData, &info);
      record.hadEarlierData = s.ok();
      if (s.code() == Status::kNotFound) {
        s = Status::OK();
      } else if (s.ok()) {
        s = recordMoved(env_, names_.newData, info.size, &record.earlierData);
      }
    }
    if (s.ok()) {
      const std::string line = encodeCommitRecord(record);
      s = journal_->append(line.data(), line.size());
      if (s.ok()) s = journal_->sync();
      if (s.ok()) s = journal_->close();
    }
    if (s.ok()) s = syncFolder(env_, names_);
    if (!s.ok()) {
      abandon();
      return s;
    }
    journal_.reset();
    enter(PairState::kCommitReady);

    // 4. An earlier data file is moved aside. A failure here concerns the earlier output, not
    //    the backup name it was to take.
    if (record.hadEarlierData) {
      s = env_->renameReplacing(names_.newData, names_.dataBackup).about(names_.newData);
      if (!s.ok()) return undo(s, record.hadEarlierData, left);
      enter(PairState::kEarlierAside);
      s = syncFolder(env_, names_);
      if (!s.ok()) return undo(s, record.hadEarlierData, left);
    }
    // 5. The new data file.
    s = env_->renameReplacing(names_.tempData, names_.newData);
    if (!s.ok()) return undo(s, record.hadEarlierData, left);
    enter(PairState::kNewDataInPlace);
    s = syncFolder(env_, names_);
    if (!s.ok()) return undo(s, record.hadEarlierData, left);
    // 6. The new index. The earlier index is gone: from here the new pair stands. Until the
    //    folder is synced, the disk may still hold the state before the rename, which the next
    //    recovery takes back to the earlier pair with the journal and the backup: both stay.
    s = env_->renameReplacing(names_.tempIndex, names_.newIndex);
    if (!s.ok()) return undo(s, record.hadEarlierData, left);
    enter(PairState::kNewPairInPlace);
    s = syncFolder(env_, names_);
    if (!s.ok()) {
      *left = PairOutcome::kNewPairMayBeUndone;
      return s;
    }
    // 7. The new pair is on disk to stay; what is left goes as recovery would finish it.
    s = finishCommit(env_, names_, record.hadEarlierData ? &names_.dataBackup : nullptr);
    if (!s.ok()) {
      // The backup stays where its own removal failed; after it, the journal stays.
      *warning = leftBehind(s, s.file() == names_.dataBackup ? names_.dataBackup : names_.journal);
      return Status::OK();
    }
    enter(PairState::kClean);
    return Status::OK();
  } catch (const std::bad_alloc&) {
    // Memory ran out in the middle (building an error, say). Before the commit record, undo as
    // a failing run does; before the new index, undo as recovery does; after it, the run has
    // succeeded once the folder is synced, and the next run removes what is left.
    switch (state_) {
      case PairState::kWriting: abandon(); break;
      case PairState::kCommitReady:
      case PairState::kEarlierAside:
      case PairState::kNewDataInPlace:
        state_ = recoverOutputPair(env_, names_).ok() ? PairState::kClean : PairState::kForeign;
        break;
      case PairState::kNewPairInPlace:
        if (syncFolder(env_, names_).ok()) return Status::OK();
        *left = PairOutcome::kNewPairMayBeUndone;
        return Status(Status::kOutOfMemory, "", "not enough memory");
      case PairState::kClean: return Status::OK();  // done before what ran out
      default: break;
    }
    throw;
  }
}

}  // namespace statics_clean
