// The cleaning pass: from the index "staidx0.mul" and the data file "statics0.mul", a cleaned pair
// in which every record whose item ID is on the DeletionList is gone, written to the two files it
// is given.
//
// The entries are handled in order: an empty entry is copied unchanged; any other entry's block is
// read, its kept records are appended to the new data file, and the entry is given the block's new
// offset and its length less 7 for each dropped record (offset -1 and length 0 once every record
// is gone). A block named by two entries is copied once for each. Trailing bytes of a block whose
// length is not a multiple of 7 are copied after its kept records.
//
// The pass is three steps, each taking what the one before left, in the pass's order of files:
//   readPassInputs: the index is read whole and the data file opened, and every entry is checked
//                   against the data file's size; nothing is written, so that a block outside the
//                   file fails the run before any file of the new pair exists;
//   writeNewData:   the new data file it is given is written, synced and closed, the index's
//                   entries rewritten to match, and the data file closed;
//   writeNewIndex:  the new index it is given, created once both data files are closed, is
//                   written, synced and closed.
// The pass creates, renames and removes no file: the driver has the commit create the two files
// and put them in place once the pass is done (tool.h).
//
// Promises:
//  - How far it has got is told to options.progress: each non-empty entry whose number is a
//    multiple of 100, and the end of the entries.
//  - What it found is in the CleanSummary: the count of records dropped, and the items met.
//  - Memory: the index entries, one read buffer, one write buffer, and two lists for one scan:
//    its entries that are not empty and where its dropped records stood (69 KiB), whatever the
//    block sizes; and when the list watches items, a copy of its marks (64 KiB).
//  - An allocation that fails throws std::bad_alloc, the files it opened closed as it unwinds.

#ifndef STATICS_CLEAN_STATICS_CLEAN_STATICS_H_
#define STATICS_CLEAN_STATICS_CLEAN_STATICS_H_

#include <bitset>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "deletion_list/deletion_list.h"
#include "file_names.h"
#include "statics/index_image.h"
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
  // The watched items (DeletionList::kWatched) of which a block read held a record.
  ItemIdSet watchedItems;
};

// The inputs, as readPassInputs leaves them for the steps that write.
struct PassInputs {
  IndexImage index;                   // the index, whole; writeNewData rewrites its entries
  std::unique_ptr<ReadableFile> data;  // the data file, open until writeNewData closes it
  uint64_t dataSize = 0;
};

// Reads names.index whole into inputs->index, opens names.data, and checks every entry against
// its size (checkEntries), warning options.reporter of lengths that are not a multiple of 7.
// Writes nothing. REQUIRES: options.env and options.reporter are not null.
Status readPassInputs(const FileNames& names, const CleanOptions& options, PassInputs* inputs);

// Writes the kept records of inputs' blocks to newData, and syncs and closes it; rewrites the
// entries of inputs->index to match, and closes inputs->data. summary says what was dropped and
// met. Fails with kTooLarge when the new data file would pass what an entry's offset can address,
// and kInterrupted when a stop was asked between entries.
// REQUIRES: readPassInputs returned ok for inputs; newData is new and empty; every pointer of
// options is not null but interrupted; readBufferSize >= 16.
Status writeNewData(const FileNames& names, const CleanOptions& options, PassInputs* inputs,
                    WritableFile* newData, CleanSummary* summary);

// Writes inputs->index to newIndex, and syncs and closes it. Fails with kInterrupted when a stop
// was asked by then: the last look before the new pair is put in place.
// REQUIRES: writeNewData returned ok for inputs; newIndex is new and empty.
Status writeNewIndex(const CleanOptions& options, const PassInputs& inputs, WritableFile* newIndex);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_STATICS_CLEAN_STATICS_H_
