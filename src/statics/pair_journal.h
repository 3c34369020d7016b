// The journal of one run's replacement of the output pair, "statics-clean.journal".
//
// A run creates it, with its first line, and makes it durable before it creates any temporary
// file: from then on, a temporary file under the pair's names is known for this run's. Before the
// commit's first rename, the run appends a second line, the commit record, which names the files
// the commit moves by their identity and size: the new data file, the new index, and the earlier
// data file that is moved aside. A later run trusts a file found under one of the pair's names
// only as far as the journal says: a name alone proves nothing, since anyone may put anything
// under any name.
//
// The text, one line each, so that a user who looks at the file can read it:
//   statics-clean journal 1
//   commit data V:I:S index V:I:S earlier V:I:S crc=XXXXXXXX
// where V:I:S is a file's volume, file index and size in decimal ("earlier none" when there was
// no earlier data file), and XXXXXXXX the CRC-32 of the line up to the space before "crc=".
//
// A power cut can cut off either line where it had not been synced yet; the commit record is
// synced before the first rename, so a torn record means no rename was made. parseJournal reads a
// torn end as what was there before it.

#ifndef STATICS_CLEAN_STATICS_PAIR_JOURNAL_H_
#define STATICS_CLEAN_STATICS_PAIR_JOURNAL_H_

#include <cstdint>
#include <string>

#include "util/env.h"

namespace statics_clean {

// The journal's first line, with its line end.
extern const char kJournalHeader[];

// A journal longer than this is not one of the tool's.
constexpr uint64_t kJournalMaxBytes = 1024;

struct CommitRecord {
  FileInfo newData;
  FileInfo newIndex;
  bool hadEarlierData = false;
  FileInfo earlierData;  // when hadEarlierData
};

struct JournalContents {
  bool committed = false;  // the commit record is there, whole
  CommitRecord record;     // when committed
};

// The commit record's line, with its line end.
std::string encodeCommitRecord(const CommitRecord& record);

// Reads the bytes of a journal. False when they are not a journal this tool wrote; a journal cut
// short by a power cut, down to an empty file, is one.
bool parseJournal(const std::string& bytes, JournalContents* contents);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_STATICS_PAIR_JOURNAL_H_
