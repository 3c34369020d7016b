#include "commit/folder_state.h"

#include <cassert>
#include <new>

#include "commit/outcomes.h"

namespace statics_clean {

namespace {

Status removeIfPresent(Env* env, const std::string& path) {
  Status s = env->removeFile(path);
  if (s.code() == Status::kNotFound) return Status::OK();
  return s;
}

// Recovery's steps, one for each state that has one. Each makes its change durable.
Status removeJournalStep(Env* env, const FileNames& names, const FolderReading&) {
  return removeIfPresent(env, names.journal);
}

Status removeTemporariesStep(Env* env, const FileNames& names, const FolderReading&) {
  return removeTemporaries(env, names, true, true);
}

Status putEarlierDataBackStep(Env* env, const FileNames& names, const FolderReading& reading) {
  // Over the new data file, where it is in place; a new data file without an earlier one goes. A
  // failure concerns the earlier data file that could not be put back, unless another program
  // holds the new one it was to replace. Renaming the backup back, rather than moving the new file
  // aside first, gives no file a longer name: on FAT and exFAT under Windows that could change
  // the identity of a file.
  Status s;
  if (reading.sight.hadEarlierData) {
    s = env->renameReplacing(reading.backup, names.newData);
    if (s.cause() != Status::Cause::kHeldByAnotherProgram) s = s.about(reading.backup);
  } else {
    s = env->removeFile(names.newData);
  }
  if (s.ok()) s = syncFolder(env, names);
  return s;
}

Status finishCommitStep(Env* env, const FileNames& names, const FolderReading& reading) {
  return finishCommit(env, names, reading.sight.backup ? &reading.backup : nullptr);
}

// The table: for each state, what the pair's names hold in it, what recovery does from it, the
// state that leaves, and what the folder holds for the user when a step that was to put the
// earlier pair back fails in it, with an earlier data file recorded and without one: where the
// earlier pair is whole, what stays beside it for the next run to remove. "Temporaries" are
// statics0_n.mul.tmp and staidx0_n.mul.tmp, "the backup" statics0_n.bak, where the earlier data
// file waits while the new one replaces it.
struct Row {
  PairState state;
  const char* name;
  bool (*holds)(const FolderSight&);
  Status (*recover)(Env*, const FileNames&, const FolderReading&);  // null: nothing to do
  PairState after;
  PairOutcome left;
  PairOutcome leftWithoutEarlierData;
};

const Row kRows[] = {
    // No journal, no temporary, no backup: the outputs are whatever pair the last run left.
    {PairState::kClean, "clean",
     [](const FolderSight& s) { return !s.journal && !s.tempData && !s.tempIndex && !s.backup; },
     nullptr, PairState::kClean, PairOutcome::kLeftNoNewPair, PairOutcome::kLeftNoNewPair},
    // A journal alone: a run cut off before its first temporary, or one whose temporaries are
    // gone again. The outputs are not both the new ones (that is kNewPairInPlace).
    // Recovery tidies up: the journal goes.
    {PairState::kJournalOnly, "journal only",
     [](const FolderSight& s) {
       return s.journal && !s.tempData && !s.tempIndex && !s.backup &&
              !(s.record && s.dataIsNew && s.indexIsNew);
     },
     removeJournalStep, PairState::kClean, PairOutcome::kLeftJournal, PairOutcome::kLeftJournal},
    // The journal's first line, without the record, and one or both temporaries: the pass was
    // writing them. Undo: they go.
    {PairState::kWriting, "writing",
     [](const FolderSight& s) {
       return s.journal && !s.record && (s.tempData || s.tempIndex) && !s.backup;
     },
     removeTemporariesStep, PairState::kJournalOnly, PairOutcome::kLeftTemporaries,
     PairOutcome::kLeftTemporaries},
    // The record, and one or both of the temporaries it names; the earlier data file, if the
    // record names one, in place. Undo: the temporaries go.
    {PairState::kCommitReady, "commit ready",
     [](const FolderSight& s) {
       return s.record && (s.tempData || s.tempIndex) && !s.backup && s.data == s.hadEarlierData;
     },
     removeTemporariesStep, PairState::kJournalOnly, PairOutcome::kLeftTemporaries,
     PairOutcome::kLeftTemporaries},
    // The earlier data file moved to the backup name, statics0_n.mul empty, the new data file
    // still a temporary. Undo: the backup goes back.
    {PairState::kEarlierAside, "earlier data aside",
     [](const FolderSight& s) { return s.record && s.backup && s.tempData && !s.data; },
     putEarlierDataBackStep, PairState::kCommitReady, PairOutcome::kLeftEarlierDataAside,
     PairOutcome::kLeftEarlierDataAside},
    // The new data file in place, beside the earlier index; the new index still a temporary; the
    // earlier data file, if there was one, as the backup. Undo: the backup goes back over the new
    // data file, or the new data file goes where there was none.
    {PairState::kNewDataInPlace, "new data in place",
     [](const FolderSight& s) {
       return s.record && !s.tempData && s.tempIndex && s.data && s.dataIsNew &&
              s.backup == s.hadEarlierData;
     },
     putEarlierDataBackStep, PairState::kCommitReady, PairOutcome::kLeftNewDataBesideEarlierIndex,
     PairOutcome::kLeftNewDataWithoutIndex},
    // The new pair in place, beside the journal and perhaps the backup. Past undoing: recovery
    // rolls forward, finishing the commit: the backup goes, then the journal.
    {PairState::kNewPairInPlace, "new pair in place",
     [](const FolderSight& s) {
       return s.journal && s.record && !s.tempData && !s.tempIndex && s.data && s.dataIsNew &&
              s.indexIsNew;
     },
     finishCommitStep, PairState::kClean, PairOutcome::kLeftNewPairInPlace,
     PairOutcome::kLeftNewPairInPlace},
};

// The rows are in the enum's order. REQUIRES: state is not kForeign.
static_assert(sizeof kRows / sizeof kRows[0] == static_cast<size_t>(PairState::kForeign));

const Row& rowOf(PairState state) {
  const Row& row = kRows[static_cast<int>(state)];
  assert(row.state == state);
  return row;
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

// Whether the file l saw is the one recorded; false when nothing is there. Without readBytes, by
// its size alone.
Status isRecorded(Env* env, const Look& l, const RecordedFile& recorded, bool readBytes,
                  bool* same) {
  *same = false;
  if (!l.present) return Status::OK();
  if (!readBytes && !recorded.byIdentity) {
    *same = l.info.size == recorded.size;
    return Status::OK();
  }
  return isRecordedFile(env, *l.path, l.info, recorded, same);
}

}  // namespace

const char* pairStateName(PairState state) {
  return state == PairState::kForeign ? "foreign" : rowOf(state).name;
}

bool stateHolds(PairState state, const FolderSight& sight) { return rowOf(state).holds(sight); }

Status readFolder(Env* env, const FileNames& names, FolderReading* reading, bool readBytes) {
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

  // 2. The journal, if there is one, and what it holds.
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
  const bool record = journal.present && contents.holds == JournalHolds::kRecord;
  const bool header = journal.present && contents.holds == JournalHolds::kHeader;
  const CommitRecord& r = contents.record;
  struct Vouched {
    const Look* look;
    const RecordedFile* recorded;  // null: vouched for by the header
  };
  const Vouched named[] = {
      {&tempData, header ? nullptr : &r.newData},
      {&tempIndex, header ? nullptr : &r.newIndex},
      {&backup, &r.earlierData},
  };
  for (const Vouched& n : named) {
    if (!n.look->present) continue;
    bool vouched = n.recorded == nullptr;
    if (!vouched && record && (n.look != &backup || r.hadEarlierData)) {
      Status s = isRecorded(env, *n.look, *n.recorded, readBytes, &vouched);
      if (!s.ok()) return s;
    }
    if (!vouched) {
      reading->foreign = notWrittenByTool(*n.look->path);
      return Status::OK();
    }
  }

  // 4. The row that the names hold, together.
  FolderSight& sight = reading->sight;
  sight.journal = journal.present;
  sight.record = record;
  sight.hadEarlierData = record && r.hadEarlierData;
  sight.tempData = tempData.present;
  sight.tempIndex = tempIndex.present;
  sight.backup = backup.present;
  sight.data = data.present;
  if (record) {
    Status s = isRecorded(env, data, r.newData, readBytes, &sight.dataIsNew);
    if (s.ok()) s = isRecorded(env, index, r.newIndex, readBytes, &sight.indexIsNew);
    if (!s.ok()) return s;
  }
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

PairOutcome outcomeIn(PairState state, bool hadEarlierData) {
  const Row& row = rowOf(state);
  return hadEarlierData ? row.left : row.leftWithoutEarlierData;
}

Status checkMovable(Env* env, const std::vector<const std::string*>& paths, bool earlierOutputs) {
  for (const std::string* path : paths) {
    FileInfo info;
    Status s = env->fileInfo(*path, &info);
    if (s.code() == Status::kNotFound) continue;
    if (!s.ok()) return s;
    if (info.kind != FileKind::kRegular) return notWrittenByTool(*path, info.kind);
    if (info.readOnly) return readOnly(*path, earlierOutputs);
    if (info.inUse && earlierOutputs) return heldByAnotherProgram(*path);
  }
  return Status::OK();
}

Status removeTemporaries(Env* env, const FileNames& names, bool data, bool index) {
  Status s;
  if (index) s = removeIfPresent(env, names.tempIndex);
  if (s.ok() && data) s = removeIfPresent(env, names.tempData);
  if (s.ok() && (data || index)) s = syncFolder(env, names);
  return s;
}

Status finishCommit(Env* env, const FileNames& names, const std::string* backup) {
  // The backup's removal is on disk before the journal goes: a backup that came back without
  // the journal could not be told for the tool's.
  Status s;
  if (backup != nullptr) {
    s = env->removeFile(*backup);
    if (s.ok()) s = syncFolder(env, names);
  }
  if (s.ok()) s = removeIfPresent(env, names.journal);
  return s;
}

Status syncFolder(Env* env, const FileNames& names) {
  // Allocates nothing when it succeeds, as the commit's last steps must.
  Status s = env->syncFolder(names.folder);
  return s.ok() ? s : s.prefixed("cannot sync the folder: ");
}

void assertFolderIn(Env* env, const FileNames& names, PairState state) {
#ifndef NDEBUG
  try {
    FolderReading reading;
    if (readFolder(env->forChecks(), names, &reading, false).ok()) {
      // An earlier pair made from the same inputs and list is the new pair byte for byte: beside
      // a journal alone, it reads as the new pair in place, and recovery from either state is to
      // remove the journal.
      const bool newPairAsEarlier = state == PairState::kJournalOnly &&
                                    reading.state == PairState::kNewPairInPlace &&
                                    !reading.sight.backup;
      assert(reading.state == state || newPairAsEarlier);
      (void)newPairAsEarlier;
    }
  } catch (const std::bad_alloc&) {
    // A check that cannot be made changes nothing.
  }
#else
  (void)env;
  (void)names;
  (void)state;
#endif
}

Status recoverOutputPair(Env* env, const FileNames& names, PairOutcome* left) {
  FolderReading reading;
  Status s = readFolder(env, names, &reading);
  if (!s.ok()) return s;
  if (reading.state == PairState::kForeign) return reading.foreign;
  if (reading.state == PairState::kClean) return Status::OK();
  std::vector<const std::string*> touched = names.inRoles(kTemporary | kJournal);
  touched.push_back(&reading.backup);
  if (reading.state == PairState::kNewDataInPlace) touched.push_back(&names.newData);
  s = checkMovable(env, touched, false);
  if (!s.ok()) return s;
  // Each step takes the folder to the next state of the table, and is on disk before the next
  // begins. What the first reading proved holds for the steps after it: they only remove and
  // put back files it proved.
  const bool hadEarlierData = reading.sight.hadEarlierData;
  for (PairState state = reading.state; state != PairState::kClean;) {
    const Row& row = rowOf(state);
    s = row.recover(env, names, reading);
    if (!s.ok()) {
      // What the folder holds now, as read after the failure.
      FolderReading now;
      if (readFolder(env, names, &now).ok() && now.state != PairState::kForeign) state = now.state;
      if (left != nullptr) *left = outcomeIn(state, hadEarlierData);
      return s;
    }
    state = row.after;
    assertFolderIn(env, names, state);
  }
  return Status::OK();
}

}  // namespace statics_clean
