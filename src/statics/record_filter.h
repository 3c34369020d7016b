// RecordFilter: the pass's inner loop, which copies the kept records of each block to the new
// data file and leaves out those of listed items.
//
// Kept bytes are not copied block by block: a run of them stays pending, as a span of the read
// buffer, for as long as the next block starts where the run ends, as it does when blocks lie in
// entry order. The run is copied out when a dropped record, a block elsewhere, or a refill of the
// read buffer (which moves what the span points at) interrupts it.
//
// The methods are defined here, in the header, so that the pass's loop over the entries compiles
// with them: a filter that is a local of that loop is known to the compiler to alias nothing, and
// its pending run stays in registers. Compiled apart, as calls through a pointer, the pass took
// 23 % more instructions (callgrind, 149 M against 184 M on the map-sized benchmark pair).

#ifndef STATICS_CLEAN_STATICS_RECORD_FILTER_H_
#define STATICS_CLEAN_STATICS_RECORD_FILTER_H_

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// ---- Implementation ----

inline Status RecordFilter::copyBlock(const StaticIndexEntry& e, uint32_t* dropped,
                                      std::bitset<65536>* droppedItems) {
  uint64_t recordBytes = uint64_t{e.length} / kRecordSize * kRecordSize;
  const size_t tail = e.length % kRecordSize;
  uint32_t gone = 0;
  reader_->seek(static_cast<uint64_t>(e.offset));
  if (reader_->data() != runEnd_) {
    Status s = flushRun();
    if (!s.ok()) return s;
  }
  while (recordBytes > 0) {
    if (reader_->available() < kRecordSize) {
      Status s = refill(kRecordSize, recordBytes + tail);
      if (!s.ok()) return s;
    }
    const size_t take = static_cast<size_t>(std::min<uint64_t>(recordBytes, reader_->available()) /
                                            kRecordSize * kRecordSize);
    const unsigned char* p = reader_->data();
    const unsigned char* const end = p + take;
    while (p != end) {
      // Listed items are rare: four records are tested with one branch, and only a group that
      // holds a listed item is looked at record by record.
      while (end - p >= 4 * kRecordSize &&
             (list_.mark(recordItemId(p)) | list_.mark(recordItemId(p + 7)) |
              list_.mark(recordItemId(p + 14)) | list_.mark(recordItemId(p + 21))) == 0) {
        p += 4 * kRecordSize;
      }
      const unsigned char* const groupEnd = end - p >= 4 * kRecordSize ? p + 4 * kRecordSize : end;
      for (; p != groupEnd; p += kRecordSize) {
        const uint16_t itemId = recordItemId(p);
        if (list_.contains(itemId)) {
          (*droppedItems)[itemId] = true;
          runEnd_ = p;
          Status s = flushRun();
          if (!s.ok()) return s;
          runStart_ = runEnd_ = p + kRecordSize;
          ++gone;
        }
      }
    }
    runEnd_ = end;
    reader_->consume(take);
    recordBytes -= take;
  }
  if (tail > 0) {
    if (reader_->available() < tail) {
      Status s = refill(tail, tail);
      if (!s.ok()) return s;
    }
    runEnd_ = reader_->data() + tail;
    reader_->consume(tail);
  }
  *dropped = gone;
  return Status::OK();
}

inline Status RecordFilter::flushRun() {
  const size_t n = static_cast<size_t>(runEnd_ - runStart_);
  if (n > 0) {
    Status s = out_->reserve(n);
    if (!s.ok()) return s;
    std::memcpy(out_->cursor(), runStart_, n);
    out_->advance(n);
  }
  runStart_ = runEnd_ = reader_->data();
  return Status::OK();
}

inline Status RecordFilter::refill(size_t minBytes, uint64_t wantBytes) {
  Status s = flushRun();
  if (s.ok()) s = reader_->fill(minBytes, wantBytes);
  runStart_ = runEnd_ = reader_->data();
  return s;
}

}  // namespace statics_clean

#endif  // STATICS_CLEAN_STATICS_RECORD_FILTER_H_
