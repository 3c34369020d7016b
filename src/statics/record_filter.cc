/*
 * Copies one block's kept records by keeping a run of reader bytes, from runStart_ to runEnd_,
 * that is still to be copied. The run grows across records and across blocks that follow one
 * another in the buffer. It is written to the output only when a listed record breaks it, when the
 * next block starts elsewhere, or before the reader is refilled.
 */
#include "statics/record_filter.h"

#include <algorithm>
#include <cstring>

namespace statics_clean {

Status RecordFilter::copyBlock(const StaticIndexEntry& e, uint32_t* dropped,
                               std::bitset<65536>* droppedItems) {
  // Only whole records are scanned: a length of 30 gives 28 record bytes and a tail of 2.
  uint64_t recordBytes = uint64_t{e.length} / kRecordSize * kRecordSize;
  const size_t tail = e.length % kRecordSize;
  uint32_t gone = 0;
  reader_->seek(static_cast<uint64_t>(e.offset));
  // A block that does not start where the run ends cannot extend it, so the run is written out
  // first.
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
      // The group to check record by record is the next four records, or fewer at the block's end.
      const unsigned char* const groupEnd = end - p >= 4 * kRecordSize ? p + 4 * kRecordSize : end;
      for (; p != groupEnd; p += kRecordSize) {
        const uint16_t itemId = recordItemId(p);
        if (list_.contains(itemId)) {
          (*droppedItems)[itemId] = true;
          // The kept bytes before the listed record are written out, and the run restarts just
          // past it.
          runEnd_ = p;
          Status s = flushRun();
          if (!s.ok()) return s;
          runStart_ = runEnd_ = p + kRecordSize;
          ++gone;
        }
      }
    }
    // The rest of the scanned bytes join the run: they are consumed but not yet copied.
    runEnd_ = end;
    reader_->consume(take);
    recordBytes -= take;
  }
  if (tail > 0) {
    if (reader_->available() < tail) {
      Status s = refill(tail, tail);
      if (!s.ok()) return s;
    }
    // The trailing bytes are kept too, so they extend the run.
    runEnd_ = reader_->data() + tail;
    reader_->consume(tail);
  }
  *dropped = gone;
  return Status::OK();
}

Status RecordFilter::flushRun() {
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

Status RecordFilter::refill(size_t minBytes, uint64_t wantBytes) {
  // The run points into the reader's buffer, so it is written out before fill, and both ends are
  // reset to the reader's data afterwards.
  Status s = flushRun();
  if (s.ok()) s = reader_->fill(minBytes, wantBytes);
  runStart_ = runEnd_ = reader_->data();
  return s;
}

}  // namespace statics_clean
