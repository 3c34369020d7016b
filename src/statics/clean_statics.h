// cleanStatics: the cleaning pass.
//
// Reads the index "staidx0.mul" and the data file "statics0.mul" and writes a cleaned pair,
// "staidx0_n.mul" and "statics0_n.mul", in which every record whose item ID is on the
// DeletionList is gone. The entries are handled in order: an empty entry is copied unchanged; any
// other entry's block is read, its kept records are appended to the new data file, and the entry
// is given the block's new offset and its length less 7 for each dropped record (offset -1 and
// length 0 once every record is gone). A block named by two entries is copied once for each.
// Trailing bytes of a block whose length is not a multiple of 7 are copied after its kept records.
//
// Promises:
//  - Every entry is checked against the data file's size before the first output byte is
//    written; a block outside the file fails the run and writes nothing.
//  - The output pair is replaced both or neither (see OutputPair). After a failure, the summary
//    says what became of it: most often no new pair was written, an earlier pair exactly as it
//    was and no temporary file behind. When the pass returns ok, the new pair is on disk to stay.
//  - How far it has got is told to options.progress: each non-empty entry whose number is a
//    multiple of 100, the end of the entries, and the count of deleted records once the new pair
//    is in place and durable.
//  - Memory: the index entries, one read buffer, one write buffer, and two lists for one scan:
//    its entries that are not empty and where its dropped records stood (69 KiB), whatever the
//    block sizes.

#ifndef STATICS_CLEAN_STATICS_CLEAN_STATICS_H_
#define STATICS_CLEAN_STATICS_CLEAN_STATICS_H_

#include <bitset>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

#include "commit/outcomes.h"
#include "deletion_list/deletion_list.h"
#include "file_names.h"
#include "statics/pass_progress.h"
#include "util/env.h"
#include "util/reporter.h"
#include "util/status.h"

namespace statics_clean {

// The size of the pass's read and write buffers: larger ones were no faster.
constexpr size_t kPassBufferSize = 1 << 20;

struct CleanOptions {
  Env* env = nullptr;
  const DeletionList* list = nullptr;
  Reporter* reporter = nullptr;
  PassProgress* progress = nullptr;
  // Polled between entries, at least once for each 64 KiB of records; non-zero stops the run as
  // a failure (kInterrupted). May be null.
  const volatile std::sig_atomic_t* interrupted = nullptr;
  // Sizes of the read and write buffers; tests make them small to reach their edges.
  size_t readBufferSize = kPassBufferSize;
  size_t writeBufferSize = kPassBufferSize;
};

// A set of item IDs, a bit each.
using ItemIdSet = std::bitset<kItemIdCount>;

struct CleanSummary {
  int64_t deleted = 0;  // records dropped
  // The items of which at least one record was dropped: the listed items that a block read held.
  ItemIdSet droppedItems;
  // When the pass failed: what became of the pair, for the driver to say (outcomes.h).
  PairOutcome left = PairOutcome::kNoNewPair;
};

// Reads and writes the files that names names.
// REQUIRES: env, list, reporter and progress are not null; readBufferSize >= 16; the caller holds
// the run lock of names.folder (FileNames::lock) and has recovered the folder
// (recoverOutputPair), so that the pair's names hold nothing but an earlier pair.
Status cleanStatics(const FileNames& names, const CleanOptions& options, CleanSummary* summary);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_STATICS_CLEAN_STATICS_H_
