// The journal of one run's replacement of the output pair, "statics-clean.journal".
//
// A run creates it, with its first line, and makes it durable before it creates any temporary
// file: from then on, a temporary file under the pair's names is known for this run's. Before the
// commit's first rename, the run appends a second line, the commit record, which names the files
// the commit moves (recorded_file.h says how, and what proves a file the recorded one): the new
// data file, the new index, and the earlier data file that is moved aside. A later run trusts a
// file found under one of the pair's names only as far as the journal says: a name alone proves
// nothing, since anyone may put anything under any name.
//
// The text, one line each, so that a user who looks at the file can read it:
//   statics-clean journal 2
//   commit data S:D index S:D earlier S:D crc=XXXXXXXX
// where S is a file's size in decimal and D the digest of its bytes (of the earlier data file's
// ends) in 16 hexadecimal digits ("earlier none" when there was no earlier data file), and
// XXXXXXXX the CRC-32 of the line up to the space before "crc=". Version
// 1.1.0 wrote "statics-clean journal 1", and each file as V:I:S, its volume, file ID and size in
// decimal; such a journal is still read, so that a run of this version finishes what a run of
// that one was cut off in.
//
// What a power cut can leave of it, and what each part vouches for (JournalHolds):
//   nothing, a part of the first line, or zeros where its bytes had not reached the disk: the
//     first line was not durable yet, so the run had created no temporary: it vouches for none;
//   the first line whole, and a part of the record or nothing after it (zeros where bytes had not
//     reached the disk): the record was not durable yet, so the run had made no rename; it
//     vouches for temporaries, whatever they hold;
//   the whole record: it vouches for exactly the files it names.
// Anything else is not a journal this tool wrote.

#ifndef STATICS_CLEAN_COMMIT_PAIR_JOURNAL_H_
#define STATICS_CLEAN_COMMIT_PAIR_JOURNAL_H_

#include <cstdint>
#include <string>

#include "commit/recorded_file.h"

namespace statics_clean {

// The journal's first line as this version writes it, with its line end.
extern const char kJournalHeader[];
// The first line of version 1.1.0's journal.
extern const char kJournalHeaderV1[];

// A journal longer than this is not one of the tool's.
constexpr uint64_t kJournalMaxBytes = 1024;

struct CommitRecord {
  RecordedFile newData;
  RecordedFile newIndex;
  bool hadEarlierData = false;
  RecordedFile earlierData;  // when hadEarlierData
};

// What a journal holds whole, and so vouches for (see above).
enum class JournalHolds {
  kNoHeader,  // its first line torn or missing: no temporary had been created
  kHeader,    // its first line, the record missing or torn: no rename had been made
  kRecord,    // the whole commit record
};

struct JournalContents {
  JournalHolds holds = JournalHolds::kNoHeader;
  int version = 2;      // 1 for a journal of version 1.1.0
  CommitRecord record;  // when kRecord
};

// The commit record's line, with its line end, as this version writes it.
std::string encodeCommitRecord(const CommitRecord& record);

// Reads the bytes of a journal. False when they are not a journal this tool wrote; a journal cut
// short by a power cut, down to an empty file, is one.
bool parseJournal(const std::string& bytes, JournalContents* contents);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_COMMIT_PAIR_JOURNAL_H_
