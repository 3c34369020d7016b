#include "commit/folder_state.h"

#include <cassert>

#include "commit/refusals.h"

namespace statics_clean {

namespace {

// The table's rows: the test of what each state holds, and the state its undo leads to.
struct Row {
  PairState state;
  const char* name;
  bool (*holds)(const FolderSight&);
  PairState undoneTo;
};

const Row kRows[] = {
    {PairState::kClean, "clean",
     [](const FolderSight& s) { return !s.journal && !s.tempData && !s.tempIndex && !s.backup; },
     PairState::kClean},
    {PairState::kJournalOnly, "journal only",
     [](const FolderSight& s) { return s.journal && !s.tempData && !s.tempIndex && !s.backup; },
     PairState::kClean},
    {PairState::kWriting, "writing",
     [](const FolderSight& s) {
       return s.journal && !s.committed && (s.tempData || s.tempIndex) && !s.backup;
     },
     PairState::kJournalOnly},
    {PairState::kCommitReady, "commit ready",
     [](const FolderSight& s) {
       return s.committed && (s.tempData || s.tempIndex) && !s.backup && !s.dataIsNew;
     },
     PairState::kJournalOnly},
    {PairState::kEarlierAside, "earlier data aside",
     [](const FolderSight& s) { return s.committed && s.backup && s.tempData && !s.data; },
     PairState::kCommitReady},
    {PairState::kNewDataInPlace, "new data in place",
     [](const FolderSight& s) {
       return s.committed && !s.tempData && s.tempIndex && s.dataIsNew &&
              (s.backup || !s.hadEarlierData);
     },
     PairState::kCommitReady},
    {PairState::kPairInPlace, "pair in place",
     [](const FolderSight& s) {
       return s.committed && s.backup && !s.tempData && !s.tempIndex && s.dataIsNew && s.indexIsNew;
     },
     PairState::kJournalOnly},
};

const Row& rowOf(PairState state) {
  for (const Row& row : kRows) {
    if (row.state == state) return row;
  }
  assert(false);
  return kRows[0];
}

// Removes path; a file that is not there is what was wanted.
Status removeIfPresent(Env* env, const std::string& path) {
  Status s = env->removeFile(path);
  if (s.code() == Status::kNotFound) return Status::OK();
  return s;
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
    if (info.inUse) return heldLeftover(*path);
  }
  return Status::OK();
}

}  // namespace

const char* pairStateName(PairState state) {
  return state == PairState::kForeign ? "foreign" : rowOf(state).name;
}

bool stateHolds(PairState state, const FolderSight& sight) { return rowOf(state).holds(sight); }

Status readFolder(Env* env, const FileNames& names, FolderReading* reading) {
  *reading = FolderReading();
  reading->state = PairState::kForeign;
  reading->backup = names.dataBackup;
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
      reading->foreign = notWrittenByTool(*l->path, l->info.kind);
      return Status::OK();
    }
  }

  // 2. The journal, if there is one, and what it is.
  JournalContents& contents = reading->journal;
  if (journal.present) {
    std::string bytes;
    bool tooLarge = false;
    Status s = readJournal(env, names.journal, &bytes, &tooLarge);
    if (!s.ok()) return s;
    if (tooLarge || !parseJournal(bytes, &contents)) {
      reading->foreign = notWrittenByTool(names.journal);
      return Status::OK();
    }
    if (contents.version == 1) {
      // Version 1.1.0 moved the earlier data file to a name of its own, and never to this
      // version's backup name.
      if (backup.present) {
        reading->foreign = notWrittenByTool(names.dataBackup);
        return Status::OK();
      }
      reading->backup = names.legacyDataBackup;
      backup = Look(names.legacyDataBackup);
      s = look(env, &backup);
      if (!s.ok()) return s;
      if (backup.present && backup.info.kind != FileKind::kRegular) {
        reading->foreign = notWrittenByTool(names.legacyDataBackup, backup.info.kind);
        return Status::OK();
      }
    }
  }

  // 3. Each temporary and the backup is one the journal vouches for: without a journal, no run
  //    is under way; until its first line is whole, the run had created no temporary; until its
  //    record is whole, it had made no rename, and moved nothing aside; with the record, each is
  //    the file it names.
  const bool committed = journal.present && contents.stage == JournalStage::kCommitted;
  const bool begun = journal.present && contents.stage == JournalStage::kBegun;
  const CommitRecord& record = contents.record;
  struct Vouched {
    const Look* look;
    bool vouched;
  };
  const Vouched named[] = {
      {&tempData, begun || (committed && sameFile(tempData.info, record.newData))},
      {&tempIndex, begun || (committed && sameFile(tempIndex.info, record.newIndex))},
      {&backup, committed && record.hadEarlierData && sameFile(backup.info, record.earlierData)},
  };
  for (const Vouched& n : named) {
    if (n.look->present && !n.vouched) {
      reading->foreign = notWrittenByTool(*n.look->path);
      return Status::OK();
    }
  }

  // 4. The row of the table that the names hold, together.
  FolderSight& sight = reading->sight;
  sight.journal = journal.present;
  sight.committed = committed;
  sight.hadEarlierData = committed && record.hadEarlierData;
  sight.tempData = tempData.present;
  sight.tempIndex = tempIndex.present;
  sight.backup = backup.present;
  sight.data = data.present;
  sight.dataIsNew = committed && data.present && sameFile(data.info, record.newData);
  sight.indexIsNew = committed && index.present && sameFile(index.info, record.newIndex);
  int rows = 0;
  for (const Row& row : kRows) {
    if (row.holds(sight)) {
      reading->state = row.state;
      ++rows;
    }
  }
  assert(rows <= 1);  // the rows leave no doubt
  if (rows == 0) reading->foreign = journalMismatch(names.journal);
  return Status::OK();
}

Status removeTemporaries(Env* env, const FileNames& names, bool data, bool index) {
  Status s;
  if (index) s = removeIfPresent(env, names.tempIndex);
  if (s.ok() && data) s = removeIfPresent(env, names.tempData);
  if (s.ok() && (data || index)) s = syncFolder(env, names);
  return s;
}

Status removeJournal(Env* env, const FileNames& names) {
  return removeIfPresent(env, names.journal);
}

Status syncFolder(Env* env, const FileNames& names) {
  Status s = env->syncFolder(names.folder);
  if (s.ok()) return s;
  return Status(s.code(), s.file(), "cannot sync the folder: " + s.reason());
}

Status recoverOutputPair(Env* env, const FileNames& names) {
  FolderReading reading;
  Status s = readFolder(env, names, &reading);
  if (!s.ok()) return s;
  if (reading.state == PairState::kForeign) return reading.foreign;
  if (reading.state == PairState::kClean) return Status::OK();
  s = checkRecoverable(env, names, reading);
  if (!s.ok()) return s;
  const std::string& backup = reading.backup;
  FolderSight& sight = reading.sight;
  // Each undo takes the folder to the next state of the table, and is on disk before the next
  // begins. The sight follows what each undo does, and must be that state's.
  PairState state = reading.state;
  while (state != PairState::kClean) {
    switch (state) {
      case PairState::kNewDataInPlace:
        // The earlier data file goes back over the new one, or the new one goes where there was
        // none.
        if (sight.hadEarlierData) {
          s = env->renameReplacing(backup, names.newData);
        } else {
          s = env->removeFile(names.newData);
        }
        if (s.ok()) s = syncFolder(env, names);
        sight.data = sight.hadEarlierData;
        sight.backup = sight.dataIsNew = false;
        break;
      case PairState::kEarlierAside:
        s = env->renameReplacing(backup, names.newData);
        if (s.ok()) s = syncFolder(env, names);
        sight.backup = false;
        sight.data = true;
        break;
      case PairState::kWriting:
      case PairState::kCommitReady:
        s = removeTemporaries(env, names, true, true);
        sight.tempData = sight.tempIndex = false;
        break;
      case PairState::kPairInPlace:
        // The commit was done but for removing the earlier data file, and the journal.
        s = env->removeFile(backup);
        if (s.ok()) s = syncFolder(env, names);
        sight.backup = false;
        break;
      case PairState::kJournalOnly:
        s = removeJournal(env, names);
        sight = FolderSight();
        break;
      case PairState::kClean:
      case PairState::kForeign: assert(false); break;
    }
    if (!s.ok()) return s;
    state = rowOf(state).undoneTo;
    assert(stateHolds(state, sight));
  }
  return Status::OK();
}

}  // namespace statics_clean
