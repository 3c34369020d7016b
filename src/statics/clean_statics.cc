#include "statics/clean_statics.h"

#include <algorithm>
#include <memory>

#include "statics/block_reader.h"
#include "statics/output_buffer.h"
#include "statics/record_filter.h"
#include "statics/static_format.h"

namespace statics_clean {
namespace {

// The largest data file whose every position an int32 offset can hold.
constexpr uint64_t kMaxDataFileSize = 0x7FFFFFFF;

Status finishFile(WritableFile* file) {
  Status s = file->sync();
  if (s.ok()) s = file->close();
  return s;
}

// A failure while at entry i, which the message names.
Status withEntry(const Status& s, uint64_t i) {
  return s.prefixed("entry " + std::to_string(i) + ": ");
}

Status interruptedStatus() { return Status(Status::kInterrupted, "", "interrupted"); }

bool stopRequested(const CleanOptions& options) {
  return options.interrupted != nullptr && *options.interrupted;
}

}  // namespace

Status readPassInputs(const FileNames& names, const CleanOptions& options, PassInputs* inputs) {
  Env* env = options.env;
  {
    std::unique_ptr<ReadableFile> indexFile;
    Status s = env->openReadable(names.index, &indexFile);
    if (s.ok()) s = inputs->index.read(indexFile.get(), names.index);
    if (!s.ok()) return s;
  }
  Status s = env->openReadable(names.data, &inputs->data);
  if (s.ok()) s = inputs->data->size(&inputs->dataSize);
  if (s.ok()) {
    s = checkEntries(inputs->index, inputs->dataSize, names.index, names.data, options.reporter);
  }
  return s;
}

Status writeNewData(const FileNames& names, const CleanOptions& options, PassInputs* inputs,
                    WritableFile* newData, CleanSummary* summary) {
  PassProgress* progress = options.progress;
  IndexImage& index = inputs->index;
  summary->deleted = 0;
  summary->droppedItems.reset();
  summary->watchedItems.reset();
  // Room for as much as the data file holds, which the new one seldom passes. Where it cannot be
  // had, the appends find room as they go, and tell whether the new file fits.
  newData->reserve(inputs->dataSize);

  // The blocks, in entry order.
  {
    BlockReader reader(inputs->data.get(), names.data, options.readBufferSize);
    OutputBuffer out(newData, std::max(options.writeBufferSize, options.readBufferSize));
    RecordFilter filter(*options.list, &reader, &out, &summary->watchedItems);
    const uint64_t entryCount = index.count();
    for (uint64_t i = 0; i < entryCount;) {
      if (stopRequested(options)) return interruptedStatus();
      const Stream stream = filter.findStream(index, i);
      if (stream.end > i) {
        // Entries whose blocks follow on from the reader's cursor, in its buffer: one go. Their
        // progress is told first, as it is for an entry before its block is read.
        for (uint64_t k = (i + 99) / 100 * 100; k < stream.end; k += 100) {
          if (!isEmptyEntry(index.get(k))) progress->atEntry(k, entryCount);
        }
        uint64_t dropped = 0;
        Status s = filter.copyStream(&index, i, stream, &dropped, &summary->droppedItems);
        if (!s.ok()) return withEntry(s, i);
        summary->deleted += static_cast<int64_t>(dropped);
        i = stream.end;
      } else {
        // Entry i, which is not empty (a stream takes those), on its own.
        StaticIndexEntry e = index.get(i);
        if (i % 100 == 0) progress->atEntry(i, entryCount);
        const uint64_t newOffset = filter.position();
        uint32_t dropped = 0;
        Status s = filter.copyBlock(e, &dropped, &summary->droppedItems);
        if (!s.ok()) return withEntry(s, i);
        e.length -= dropped * kRecordSize;
        e.offset = (dropped > 0 && e.length == 0) ? kNoBlock : static_cast<int32_t>(newOffset);
        index.set(i, e);
        summary->deleted += dropped;
        ++i;
      }
      if (filter.position() > kMaxDataFileSize) {
        return Status(Status::kTooLarge, names.newData,
                      "the new data file would pass 2 GiB - 1 bytes, more than an index offset "
                      "can address");
      }
    }
    progress->entriesDone();
    Status s = out.flush();
    if (s.ok()) s = finishFile(newData);
    if (!s.ok()) return s;
  }
  inputs->data.reset();
  return Status::OK();
}

Status writeNewIndex(const CleanOptions& options, const PassInputs& inputs, WritableFile* newIndex) {
  Status s = newIndex->append(inputs.index.bytes(), inputs.index.size());
  if (s.ok()) s = finishFile(newIndex);
  if (s.ok() && stopRequested(options)) s = interruptedStatus();
  return s;
}

}  // namespace statics_clean
