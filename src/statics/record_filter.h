// RecordFilter: the pass's inner loop, which copies the kept records of each block to the new
// data file and leaves out those of listed items.
//
// There are two ways through it, which write the same bytes:
//  - A stream: the entries whose blocks follow one another from the reader's cursor and lie whole
//    in its buffer, as the blocks of a map file do in entry order, are taken together. Their
//    records are scanned as one run of bytes, with no stop at the end of each block, and their
//    entries are then given their new offsets and lengths from where the left-out records stood.
//    The work per entry is then a few loads and stores, with no loop of its own, and the scan
//    runs long enough for its branches to be foreseen.
//  - One block (copyBlock): an entry the stream stops at, whose block lies elsewhere (out of
//    order, named twice, after a gap), passes the end of the buffer, or has trailing bytes.
// Either way the records are compacted straight into the output buffer: each record is stored at
// the output cursor, which moves on past it only when it is kept. Four records are tested at a
// time, and a group that holds no listed item, nearly all of them, is stored whole.
//
// The methods are defined here, in the header, so that the pass's loop over the entries compiles
// with them: a filter that is a local of that loop is known to the compiler to alias nothing.

#ifndef STATICS_CLEAN_STATICS_RECORD_FILTER_H_
#define STATICS_CLEAN_STATICS_RECORD_FILTER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "deletion_list/deletion_list.h"
#include "statics/block_reader.h"
#include "statics/clean_statics.h"
#include "statics/index_image.h"
#include "statics/output_buffer.h"
#include "statics/static_format.h"
#include "util/status.h"

namespace statics_clean {

// The entries from a given one up to `end` (exclusive) whose blocks follow one another from the
// reader's cursor, `bytes` bytes in all; `used` of them are not empty.
struct Stream {
  uint64_t end;
  size_t bytes;
  size_t used;
};

class RecordFilter {
 public:
  // The most bytes one scan takes: it bounds the list of left-out records, which is written for
  // every record of a group that holds a listed item.
  static constexpr size_t kMaxScanBytes = 64 * 1024;
  // The most entries one stream takes: empty ones take no bytes.
  static constexpr size_t kMaxStreamEntries = 8192;

  // watchedItems: where the watched items of which a record was read are marked (see
  // DeletionList). REQUIRES: watchedItems is not null when list.watching().
  RecordFilter(const DeletionList& list, BlockReader* reader, OutputBuffer* out,
               ItemIdSet* watchedItems = nullptr)
      : list_(list),
        reader_(reader),
        out_(out),
        watchedItems_(watchedItems),
        drops_(kMaxScanBytes / kRecordSize + 1),
        used_(kMaxStreamEntries) {
    if (list.watching()) {
      watchMarks_.resize(kItemIdCount);
      for (size_t id = 0; id < kItemIdCount; ++id) {
        watchMarks_[id] = static_cast<uint8_t>(list.mark(static_cast<uint16_t>(id)));
      }
    }
  }

  // Where the next kept byte will stand in the new data file.
  uint64_t position() const { return out_->position(); }

  // The stream that starts at entry first: each entry from there on that is empty or has a block
  // of length 0 (which reads nothing, wherever it points), or whose block starts where the one
  // before it ended (at the reader's cursor, for the first), lies whole in the buffer, within
  // kMaxScanBytes of the cursor, and is a whole number of records long; at most kMaxStreamEntries
  // of them. No I/O; its end is first when entry first is none of these.
  Stream findStream(const IndexImage& index, uint64_t first);

  // Copies the kept records of the stream's blocks, gives each of its entries its new offset and
  // length, and returns in *dropped the number of records left out, marking their items in
  // *droppedItems. A failure is the new data file's.
  // REQUIRES: stream was found at first, and nothing has moved the reader since.
  Status copyStream(IndexImage* index, uint64_t first, const Stream& stream, uint64_t* dropped,
                    ItemIdSet* droppedItems);

  // Copies the kept records of e's block, and its trailing bytes; returns in *dropped the number
  // of records left out, and marks their items in *droppedItems. A failure names the file it
  // concerns: the data file or the new one.
  // REQUIRES: e is not empty and lies inside the data file.
  Status copyBlock(const StaticIndexEntry& e, uint32_t* dropped, ItemIdSet* droppedItems);

 private:
  // Stores the records of [p, end) at out, one after another, leaving out those of listed items,
  // and writes in drops_ where each left out stood, as its offset from p; *dropCount is how many.
  // Returns the new output cursor.
  // REQUIRES: (end - p) is a multiple of 7, at most kMaxScanBytes; out has room for end - p bytes.
  // Also marks the watched items of the records in *watchedItems_, when the list watches any.
  unsigned char* compact(const unsigned char* p, const unsigned char* end, unsigned char* out,
                         size_t* dropCount) {
    return watchMarks_.empty() ? compactRecords<false>(p, end, out, dropCount)
                               : compactRecords<true>(p, end, out, dropCount);
  }
  // compact(). With kWatching false, for a list that watches no item, it is the loop it was
  // before items could be watched, on the list's marks, which are then 1 or 0. With kWatching
  // true it reads watchMarks_, and clears an item's kWatched there once it has seen the item, so
  // that a watched item costs the slow path once, however many records it has.
  template <bool kWatching>
  unsigned char* compactRecords(const unsigned char* p, const unsigned char* end,
                                unsigned char* out, size_t* dropCount);

  const DeletionList& list_;
  BlockReader* reader_;
  OutputBuffer* out_;
  ItemIdSet* watchedItems_;
  std::vector<uint8_t>
      watchMarks_;               // when the list watches items: its marks, as compact() left them
  std::vector<uint32_t> drops_;  // the list compact() writes, and room for one more
  std::vector<uint32_t> used_;   // the stream's entries that are not empty, from its first
};

// ---- Implementation ----

inline Stream RecordFilter::findStream(const IndexImage& index, uint64_t first) {
  const uint64_t start = reader_->position();
  const uint64_t limit = start + std::min<uint64_t>(reader_->available(), kMaxScanBytes);
  const uint64_t end = first + std::min<uint64_t>(index.count() - first, kMaxStreamEntries);
  uint32_t* const used = used_.data();
  size_t usedCount = 0;
  uint64_t pos = start;
  uint64_t i = first;
  for (; i < end; ++i) {
    // Without a branch on whether the entry is empty, which a map's random mix of empty and other
    // entries would make costly to foresee: an empty entry reads nothing, as a block of length 0
    // does, and follows on wherever it points. (Any other entry has offset >= 0: checkEntries.)
    // The entries that are not empty are listed, so that copyStream meets no empty one.
    const StaticIndexEntry e = index.get(i);
    const bool empty = isEmptyEntry(e);
    const uint32_t length = e.length & (static_cast<uint32_t>(empty) - 1);  // 0 when empty
    // Non-zero when the block starts elsewhere than at pos and is not of length 0.
    const uint64_t elsewhere =
        (static_cast<uint64_t>(e.offset) ^ pos) & (0 - static_cast<uint64_t>(length != 0));
    if (elsewhere != 0 || length > limit - pos || length % kRecordSize != 0) break;
    used[usedCount] = static_cast<uint32_t>(i - first);
    usedCount += !empty;
    pos += length;
  }
  return Stream{i, static_cast<size_t>(pos - start), usedCount};
}

inline Status RecordFilter::copyStream(IndexImage* index, uint64_t first, const Stream& stream,
                                       uint64_t* dropped, ItemIdSet* droppedItems) {
  Status s = out_->reserve(stream.bytes);
  if (!s.ok()) return s;
  const unsigned char* const in = reader_->data();
  unsigned char* const outStart = out_->cursor();
  size_t dropCount = 0;
  unsigned char* const outEnd = compact(in, in + stream.bytes, outStart, &dropCount);
  // After the last left-out record, one that stands past every block: the loop below then needs
  // no test of the list's end.
  const uint32_t* const drops = drops_.data();
  drops_[dropCount] = UINT32_MAX;

  // Each block's output begins where its first byte would have gone had nothing been left out,
  // less 7 bytes for each record of the stream before it that was.
  const uint64_t outBase = out_->position();
  const uint32_t* const used = used_.data();
  uint64_t at = 0;       // the block's offset in the stream
  size_t dropsDone = 0;  // the left-out records before the block
  for (size_t k = 0; k < stream.used; ++k) {
    const uint64_t i = first + used[k];
    StaticIndexEntry e = index->get(i);
    const uint64_t blockEnd = at + e.length;
    // The dropped records of the block: up to two are counted without a branch, which covers
    // nearly every block; the loop is for the rest.
    const size_t dropsBefore = dropsDone;
    dropsDone += drops[dropsDone] < blockEnd;
    dropsDone += drops[dropsDone] < blockEnd;
    while (drops[dropsDone] < blockEnd) ++dropsDone;
    const uint32_t gone = static_cast<uint32_t>(dropsDone - dropsBefore);
    e.length -= gone * kRecordSize;
    // A block that lost every record: one test, as whether a block lost any is as good as random.
    const bool allGone = (e.length | static_cast<uint32_t>(gone == 0)) == 0;
    e.offset = allGone ? kNoBlock : static_cast<int32_t>(outBase + at - dropsBefore * kRecordSize);
    index->set(i, e);
    at = blockEnd;
  }
  for (size_t k = 0; k < dropCount; ++k) droppedItems->set(recordItemId(in + drops[k]));
  out_->advance(static_cast<size_t>(outEnd - outStart));
  reader_->consume(stream.bytes);
  *dropped = dropCount;
  return Status::OK();
}

inline Status RecordFilter::copyBlock(const StaticIndexEntry& e, uint32_t* dropped,
                                      ItemIdSet* droppedItems) {
  uint64_t recordBytes = uint64_t{e.length} / kRecordSize * kRecordSize;
  const size_t tail = e.length % kRecordSize;
  uint32_t gone = 0;
  // A block of length 0 reads nothing, and leaves the reader where it stands.
  if (e.length > 0) reader_->seek(static_cast<uint64_t>(e.offset));
  while (recordBytes > 0) {
    if (reader_->available() < kRecordSize) {
      Status s = reader_->fill(kRecordSize, recordBytes + tail);
      if (!s.ok()) return s;
    }
    const size_t take = static_cast<size_t>(
        std::min<uint64_t>(std::min<uint64_t>(recordBytes, reader_->available()), kMaxScanBytes) /
        kRecordSize * kRecordSize);
    Status s = out_->reserve(take);
    if (!s.ok()) return s;
    const unsigned char* const in = reader_->data();
    unsigned char* const outStart = out_->cursor();
    size_t dropCount = 0;
    out_->advance(static_cast<size_t>(compact(in, in + take, outStart, &dropCount) - outStart));
    for (size_t k = 0; k < dropCount; ++k) droppedItems->set(recordItemId(in + drops_[k]));
    gone += static_cast<uint32_t>(dropCount);
    reader_->consume(take);
    recordBytes -= take;
  }
  if (tail > 0) {
    if (reader_->available() < tail) {
      Status s = reader_->fill(tail, tail);
      if (!s.ok()) return s;
    }
    Status s = out_->reserve(tail);
    if (!s.ok()) return s;
    std::memcpy(out_->cursor(), reader_->data(), tail);
    out_->advance(tail);
    reader_->consume(tail);
  }
  *dropped = gone;
  return Status::OK();
}

template <bool kWatching>
inline unsigned char* RecordFilter::compactRecords(const unsigned char* p,
                                                   const unsigned char* const end,
                                                   unsigned char* out, size_t* dropCount) {
  // Locals, not members: the stores of records through unsigned char may alias anything, and
  // would have members read again after each.
  const DeletionList& list = list_;
  ItemIdSet* const watched = watchedItems_;
  uint8_t* const watchMarks = watchMarks_.data();
  auto markOf = [&](const unsigned char* record) -> unsigned {
    return kWatching ? watchMarks[recordItemId(record)] : list.mark(recordItemId(record));
  };
  const unsigned char* const base = p;
  uint32_t* const drops = drops_.data();
  size_t n = 0;
  // One record, without a branch on whether it is listed, which no predictor could foresee in a
  // group that holds a listed item: it is stored in any case and passed only when kept, and where
  // it stood is written in any case and counted only when it was left out.
  auto one = [&](const unsigned char* record) {
    const unsigned mark = markOf(record);
    const unsigned listed = kWatching ? mark & DeletionList::kListed : mark;
    if (kWatching && (mark & DeletionList::kWatched) != 0) {
      watched->set(recordItemId(record));
      watchMarks[recordItemId(record)] = static_cast<uint8_t>(listed);
    }
    std::memcpy(out, record, kRecordSize);
    out += kRecordSize - kRecordSize * listed;
    drops[n] = static_cast<uint32_t>(record - base);
    n += listed;
  };
  const unsigned char* const groupsEnd = p + (end - p) / (4 * kRecordSize) * (4 * kRecordSize);
  for (; p != groupsEnd; p += 4 * kRecordSize) {
    if ((markOf(p) | markOf(p + 7) | markOf(p + 14) | markOf(p + 21)) == 0) {
      std::memcpy(out, p, 4 * kRecordSize);
      out += 4 * kRecordSize;
    } else {
      one(p);
      one(p + 7);
      one(p + 14);
      one(p + 21);
    }
  }
  for (; p != end; p += kRecordSize) one(p);
  *dropCount = n;
  return out;
}

}  // namespace statics_clean

#endif  // STATICS_CLEAN_STATICS_RECORD_FILTER_H_
