#include "statics/output_pair.h"

#include <cassert>
#include <cstring>
#include <new>

namespace statics_clean {

const char kMoveItAway[] = "; nothing was done (move it away and run again)";

namespace {

// A file the tool will not touch, and what the user is told to do about it.
Status foreignFile(const std::string& path, FileKind kind = FileKind::kRegular) {
  return notWrittenByTool(path, kind).adding(kMoveItAway);
}

// An output or a leftover that Windows will not let the tool replace or remove.
Status readOnlyRefusal(const std::string& path) {
  return Status(Status::kIoError, path,
                "is read-only; nothing was done (clear its read-only attribute, or move it away, "
                "and run again)");
}

// Removes path; a file that is not there is what was wanted.
Status removeIfPresent(Env* env, const std::string& path) {
  Status s = env->removeFile(path);
  if (s.code() == Status::kNotFound) return Status::OK();
  return s;
}

Status syncFolder(Env* env, const FileNames& names) {
  Status s = env->syncFolder(names.folder);
  if (s.ok()) return s;
  return Status(s.code(), s.file(), "cannot sync the folder: " + s.reason());
}

// What stands under one name.
struct Look {
  explicit Look(const std::string& name) : path(&name) {}
  const std::string* path;
  bool present = false;
  FileInfo info;
};

Status look(Env* env, Look* l) {
  Status s = env->fileInfo(*l->path, &l->info);
  l->present = s.ok();
  return s.code() == Status::kNotFound ? Status::OK() : s;
}

// Reads the journal whole, or tells in *tooLarge that it is larger than any journal of the tool's.
Status readJournal(Env* env, const std::string& path, std::string* bytes, bool* tooLarge) {
  std::unique_ptr<ReadableFile> file;
  Status s = env->openReadable(path, &file);
  uint64_t size = 0;
  if (s.ok()) s = file->size(&size);
  if (!s.ok()) return s;
  *tooLarge = size > kJournalMaxBytes;
  if (*tooLarge) return Status::OK();
  bytes->resize(static_cast<size_t>(size));
  size_t got = 0;
  s = file->read(&(*bytes)[0], bytes->size(), &got);
  bytes->resize(got);
  return s;
}

}  // namespace

const char* pairStateName(PairState state) {
  switch (state) {
    case PairState::kClean: return "clean";
    case PairState::kJournalOnly: return "journal only";
    case PairState::kWriting: return "writing";
    case PairState::kCommitReady: return "commit ready";
    case PairState::kEarlierAside: return "earlier data aside";
    case PairState::kNewDataInPlace: return "new data in place";
    case PairState::kPairInPlace: return "pair in place";
    case PairState::kForeign: return "foreign";
  }
  return "?";
}

Status readFolder(Env* env, const FileNames& names, FolderReading* reading) {
  reading->state = PairState::kForeign;
  reading->journal = JournalContents();
  reading->backup = names.dataBackup;
  reading->foreign = Status::OK();
  Look journal(names.journal), data(names.newData), index(names.newIndex), tempData(names.tempData),
      tempIndex(names.tempIndex), backup(names.dataBackup);
  Look* const all[] = {&journal, &data, &index, &tempData, &tempIndex, &backup};

  // 1. Each name holds a regular file or nothing: a directory, a link or a device is no file of
  //    the tool's, whatever the journal says.
  for (Look* l : all) {
    Status s = look(env, l);
    if (!s.ok()) return s;
  }
  for (const Look* l : all) {
    if (l->present && l->info.kind != FileKind::kRegular) {
      reading->foreign = foreignFile(*l->path, l->info.kind);
      return Status::OK();
    }
  }

  // 2. Without a journal, no run is under way: a temporary or a backup is someone else's.
  if (!journal.present) {
    for (const Look* l : {&tempData, &tempIndex, &backup}) {
      if (l->present) {
        reading->foreign = foreignFile(*l->path);
        return Status::OK();
      }
    }
    reading->state = PairState::kClean;
    return Status::OK();
  }
  std::string bytes;
  bool tooLarge = false;
  Status s = readJournal(env, names.journal, &bytes, &tooLarge);
  if (!s.ok()) return s;
  if (tooLarge || !parseJournal(bytes, &reading->journal)) {
    reading->foreign = foreignFile(names.journal);
    return Status::OK();
  }
  if (reading->journal.version == 1) {
    // Version 1.1.0 moved the earlier data file to a name of its own, and never to this
    // version's backup name.
    if (backup.present) {
      reading->foreign = foreignFile(names.dataBackup);
      return Status::OK();
    }
    reading->backup = names.legacyDataBackup;
    backup = Look(names.legacyDataBackup);
    s = look(env, &backup);
    if (!s.ok()) return s;
    if (backup.present && backup.info.kind != FileKind::kRegular) {
      reading->foreign = foreignFile(names.legacyDataBackup, backup.info.kind);
      return Status::OK();
    }
  }

  // 3. A journal without its commit record: the run had moved nothing. Once its first line is
  //    whole, its temporaries are the files it was writing; before that it had created none, and
  //    a temporary beside it is someone else's.
  const bool anyTemporary = tempData.present || tempIndex.present;
  if (reading->journal.stage != JournalStage::kCommitted) {
    const bool begun = reading->journal.stage == JournalStage::kBegun;
    for (const Look* l : {&tempData, &tempIndex, &backup}) {
      if (l->present && (l == &backup || !begun)) {
        reading->foreign = foreignFile(*l->path);
        return Status::OK();
      }
    }
    reading->state = anyTemporary ? PairState::kWriting : PairState::kJournalOnly;
    return Status::OK();
  }

  // 4. With the record, each file to be moved or removed is the one it names.
  const CommitRecord& record = reading->journal.record;
  if (tempData.present && !sameFile(tempData.info, record.newData)) {
    reading->foreign = foreignFile(names.tempData);
    return Status::OK();
  }
  if (tempIndex.present && !sameFile(tempIndex.info, record.newIndex)) {
    reading->foreign = foreignFile(names.tempIndex);
    return Status::OK();
  }
  if (backup.present && !(record.hadEarlierData && sameFile(backup.info, record.earlierData))) {
    reading->foreign = foreignFile(reading->backup);
    return Status::OK();
  }
  const bool dataIsNew = data.present && sameFile(data.info, record.newData);
  const bool indexIsNew = index.present && sameFile(index.info, record.newIndex);
  PairState state = PairState::kForeign;
  if (!backup.present) {
    if (!anyTemporary) {
      state = PairState::kJournalOnly;
    } else if (!dataIsNew) {
      state = PairState::kCommitReady;
    } else if (!tempData.present && tempIndex.present && !record.hadEarlierData) {
      state = PairState::kNewDataInPlace;
    }
  } else if (tempData.present && !data.present) {
    state = PairState::kEarlierAside;
  } else if (!tempData.present && tempIndex.present && dataIsNew) {
    state = PairState::kNewDataInPlace;
  } else if (!anyTemporary && dataIsNew && indexIsNew) {
    state = PairState::kPairInPlace;
  }
  if (state == PairState::kForeign) {
    reading->foreign = Status(Status::kForeign, names.journal,
                              "does not match the files beside it; nothing was done (move it, and "
                              "the pair's files ending in .tmp or .bak, away and run again)");
  }
  reading->state = state;
  return Status::OK();
}

namespace {

// Refuses, before recovery moves or removes anything, a file it would have to move or remove and
// cannot: on Windows one with the read-only attribute (copied from a disc or an archive, say) or
// one another program holds. A recovery that went ahead would stop half way, and every run after
// it at the same file.
Status checkRecoverable(Env* env, const FileNames& names, const FolderReading& reading) {
  const std::string* touched[] = {&names.journal, &names.tempData, &names.tempIndex,
                                  &reading.backup, &names.newData};
  for (const std::string* path : touched) {
    if (path == &names.newData && reading.state != PairState::kNewDataInPlace) continue;
    FileInfo info;
    Status s = env->fileInfo(*path, &info);
    if (s.code() == Status::kNotFound) continue;
    if (!s.ok()) return s;
    if (info.readOnly) return readOnlyLeftover(*path);
    if (info.inUse) {
      return Status(Status::kIoError, *path,
                    "is in use by another program; nothing was done (close that program and run "
                    "again)");
    }
  }
  return Status::OK();
}

}  // namespace

Status recoverOutputPair(Env* env, const FileNames& names) {
  FolderReading reading;
  Status s = readFolder(env, names, &reading);
  if (!s.ok()) return s;
  if (reading.state == PairState::kForeign) return reading.foreign;
  if (reading.state == PairState::kClean) return Status::OK();
  s = checkRecoverable(env, names, reading);
  if (!s.ok()) return s;
  const bool hadEarlierData = reading.journal.record.hadEarlierData;
  const std::string& backup = reading.backup;
  // Each step takes the folder to the state it names, and is on disk before the next begins, so
  // that a recovery stopped by a kill or a power cut leaves a state the next one reads. No step
  // renames a file to a longer name, which on FAT and exFAT could change its identity.
  PairState state = reading.state;
  while (state != PairState::kClean) {
    switch (state) {
      case PairState::kNewDataInPlace:
        // The earlier data file goes back over the new one, or the new one goes where there was
        // none.
        s = hadEarlierData ? env->renameReplacing(backup, names.newData)
                           : env->removeFile(names.newData);
        if (s.ok()) s = syncFolder(env, names);
        state = PairState::kCommitReady;
        break;
      case PairState::kEarlierAside:
        // The earlier data file goes back in place.
        s = env->renameReplacing(backup, names.newData);
        if (s.ok()) s = syncFolder(env, names);
        state = PairState::kCommitReady;
        break;
      case PairState::kWriting:
      case PairState::kCommitReady:
        // The temporaries go, for good, before the journal that shows they are the tool's.
        s = removeIfPresent(env, names.tempIndex);
        if (s.ok()) s = removeIfPresent(env, names.tempData);
        if (s.ok()) s = syncFolder(env, names);
        state = PairState::kJournalOnly;
        break;
      case PairState::kPairInPlace:
        // The commit was done but for removing the earlier data file, and the journal.
        s = env->removeFile(backup);
        if (s.ok()) s = syncFolder(env, names);
        state = PairState::kJournalOnly;
        break;
      case PairState::kJournalOnly:
        // Nothing is left that the journal vouches for. Its removal need not be durable: a
        // journal that comes back alone is removed again.
        s = removeIfPresent(env, names.journal);
        state = PairState::kClean;
        break;
      case PairState::kClean:
      case PairState::kForeign: assert(false); break;
    }
    if (!s.ok()) return s;
  }
  return Status::OK();
}

OutputPair::OutputPair(Env* env, const FileNames& names) : env_(env), names_(names) {}

OutputPair::~OutputPair() {
  if (step_ == Step::kBegun) abandon();
}

Status OutputPair::begin() {
  assert(step_ == Step::kIdle);
  // Steps 4 to 6 replace the earlier outputs; what would stop them is refused now, while nothing
  // has been written.
  for (const std::string* path : {&names_.newData, &names_.newIndex}) {
    FileInfo info;
    Status s = env_->fileInfo(*path, &info);
    if (s.code() == Status::kNotFound) continue;
    if (!s.ok()) return s;
    if (info.kind != FileKind::kRegular) {
      return foreignFile(*path, info.kind);
    }
    if (info.readOnly) return readOnlyRefusal(*path);
    if (info.inUse) {
      return Status(Status::kIoError, *path,
                    "is in use by another program; the earlier pair was kept (close that "
                    "program and run again)");
    }
  }
  // Step 1: the journal, on disk with its name before any temporary exists.
  Status s = env_->createWritable(names_.journal, &journal_);
  if (!s.ok()) return s;
  step_ = Step::kBegun;
  s = journal_->append(kJournalHeader, std::strlen(kJournalHeader));
  if (s.ok()) s = journal_->sync();
  if (s.ok()) s = syncFolder(env_, names_);
  return s;
}

Status OutputPair::createData(std::unique_ptr<WritableFile>* file) {
  assert(step_ == Step::kBegun);
  Status s = env_->createWritable(names_.tempData, file);
  createdData_ = s.ok();
  return s;
}

Status OutputPair::createIndex(std::unique_ptr<WritableFile>* file) {
  assert(step_ == Step::kBegun);
  Status s = env_->createWritable(names_.tempIndex, file);
  createdIndex_ = s.ok();
  return s;
}

void OutputPair::abandon() {
  if (step_ != Step::kBegun) return;
  step_ = Step::kAbandoned;
  journal_.reset();
  // Only what this run created: a name it found taken is someone else's.
  Status s;
  if (createdIndex_) s = removeIfPresent(env_, names_.tempIndex);
  if (s.ok() && createdData_) s = removeIfPresent(env_, names_.tempData);
  if (s.ok() && (createdIndex_ || createdData_)) s = syncFolder(env_, names_);
  if (s.ok()) env_->removeFile(names_.journal);
}

Status OutputPair::commit(Status* warning) {
  assert(step_ == Step::kBegun && createdData_ && createdIndex_);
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
    }
    if (s.ok()) s = journal_->sync();
    if (s.ok()) s = journal_->close();
    if (s.ok()) s = syncFolder(env_, names_);
    if (!s.ok()) {
      abandon();
      return s;
    }
    journal_.reset();
    step_ = Step::kCommitted;  // from here on, a failure is undone as recovery undoes it

    // 4. An earlier data file is moved aside. A failure here concerns the earlier output, not
    //    the backup name it was to take.
    if (record.hadEarlierData) {
      s = env_->renameReplacing(names_.newData, names_.dataBackup);
      s = s.about(names_.newData);
      if (s.ok()) s = syncFolder(env_, names_);
    }
    // 5. The new data file.
    if (s.ok()) {
      s = env_->renameReplacing(names_.tempData, names_.newData);
      if (s.ok()) s = syncFolder(env_, names_);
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
        *warning =
            Status(s.code(), names_.dataBackup, "cannot be removed; the next run removes it");
        return Status::OK();
      }
      s = syncFolder(env_, names_);
      if (!s.ok()) {
        *warning = s.adding("; the next run tidies up");
        return Status::OK();
      }
    }
    // 8. The journal. Its removal need not be durable: alone, it is removed by the next run.
    s = env_->removeFile(names_.journal);
    if (!s.ok()) {
      *warning = Status(s.code(), names_.journal, "cannot be removed; the next run removes it");
    }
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
