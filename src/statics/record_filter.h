// RecordFilter: the pass's inner loop, which copies the kept records of each block to the new
// data file and leaves out those of listed items.
//
// Kept bytes are not copied block by block: a run of them stays pending, as a span of the read
// buffer, for as long as the next block starts where the run ends, as it does when blocks lie in
// entry order. The run is copied out when a dropped record, a block elsewhere, or a refill of the
// read buffer (which moves what the span points at) interrupts it.

#ifndef STATICS_CLEAN_STATICS_RECORD_FILTER_H_
#define STATICS_CLEAN_STATICS_RECORD_FILTER_H_

#include <bitset>
#include <cstddef>
#include <cstdint>

#include "deletion_list/deletion_list.h"
#include "statics/block_reader.h"
#include "statics/output_buffer.h"
#include "statics/static_format.h"
#include "util/status.h"

namespace statics_clean {

class RecordFilter {
 public:
  RecordFilter(const DeletionList& list, BlockReader* reader, OutputBuffer* out)
      : list_(list), reader_(reader), out_(out) {}

  // Where the next kept byte will stand in the new data file.
  uint64_t position() const { return out_->position() + static_cast<size_t>(runEnd_ - runStart_); }

  // Copies the kept records of e's block, and its trailing bytes; returns in *dropped the number
  // of records left out, and marks their items in *droppedItems. (An argument, not a member: one
  // more member kept the compiler from holding the pending run in registers, which cost the loop
  // 4 % more instructions.) A failure names the file it concerns: the data file or the new one.
  // REQUIRES: e is not empty and lies inside the data file.
  Status copyBlock(const StaticIndexEntry& e, uint32_t* dropped, std::bitset<65536>* droppedItems);

  // Copies out the pending run; the run then starts at the reader's cursor.
  Status flushRun();

 private:
  Status refill(size_t minBytes, uint64_t wantBytes);

  const DeletionList& list_;
  BlockReader* reader_;
  OutputBuffer* out_;
  const unsigned char* runStart_ = nullptr;  // the pending run of kept bytes, in the read buffer
  const unsigned char* runEnd_ = nullptr;
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_STATICS_RECORD_FILTER_H_
