#include "statics/clean_statics.h"

#include <algorithm>
#include <memory>
#include <new>

#include "commit/output_pair.h"
#include "statics/block_reader.h"
#include "statics/index_image.h"
#include "statics/output_buffer.h"
#include "statics/record_filter.h"
#include "statics/static_format.h"

namespace statics_clean {
namespace {

// The largest data file whose every position an int32 offset can hold.
constexpr uint64_t kMaxDataFileSize = 0x7FFFFFFF;

Status finishFile(OutputBuffer* out, WritableFile* file) {
  Status s = out->flush();
  if (s.ok()) s = file->sync();
  if (s.ok()) s = file->close();
  return s;
}

// A failure while at entry i, which the message names.
Status withEntry(const Status& s, uint64_t i) {
  return s.prefixed("entry " + std::to_string(i) + ": ");
}

Status interruptedStatus() { return Status(Status::kInterrupted, "", "interrupted"); }

// Reads the inputs and writes the new pair under its temporary names, each file synced and closed,
// in pair's replacement (begun here).
Status writeNewPair(const FileNames& names, const CleanOptions& options, OutputPair* pair,
                    CleanSummary* summary) {
  Env* env = options.env;
  PassProgress* progress = options.progress;
  summary->deleted = 0;
  summary->droppedItems.reset();

  // The index, whole.
  IndexImage index;
  {
    std::unique_ptr<ReadableFile> indexFile;
    Status s = env->openReadable(names.index, &indexFile);
    if (s.ok()) s = index.read(indexFile.get(), names.index);
    if (!s.ok()) return s;
  }

  std::unique_ptr<ReadableFile> dataFile;
  Status s = env->openReadable(names.data, &dataFile);
  uint64_t dataSize = 0;
  if (s.ok()) s = dataFile->size(&dataSize);
  if (s.ok()) s = checkEntries(index, dataSize, names.index, names.data, options.reporter);
  if (!s.ok()) return s;

  std::unique_ptr<WritableFile> newData;
  std::unique_ptr<WritableFile> newIndex;
  s = pair->begin();
  if (s.ok()) s = pair->createData(&newData);
  if (!s.ok()) return s;

  // The blocks, in entry order.
  {
    BlockReader reader(dataFile.get(), names.data, options.readBufferSize);
    OutputBuffer out(newData.get(), std::max(options.writeBufferSize, options.readBufferSize));
    RecordFilter filter(*options.list, &reader, &out);
    const uint64_t entryCount = index.count();
    for (uint64_t i = 0; i < entryCount;) {
      if (options.interrupted != nullptr && *options.interrupted) return interruptedStatus();
      const Stream stream = filter.findStream(index, i);
      if (stream.end > i) {
        // Entries whose blocks follow on from the reader's cursor, in its buffer: one go. Their
        // progress is told first, as it is for an entry before its block is read.
        for (uint64_t k = (i + 99) / 100 * 100; k < stream.end; k += 100) {
          if (!isEmptyEntry(index.get(k))) progress->atEntry(k, entryCount);
        }
        uint64_t dropped = 0;
        s = filter.copyStream(&index, i, stream, &dropped, &summary->droppedItems);
        if (!s.ok()) return withEntry(s, i);
        summary->deleted += static_cast<int64_t>(dropped);
        i = stream.end;
      } else {
        // Entry i, which is not empty (a stream takes those), on its own.
        StaticIndexEntry e = index.get(i);
        if (i % 100 == 0) progress->atEntry(i, entryCount);
        const uint64_t newOffset = filter.position();
        uint32_t dropped = 0;
        s = filter.copyBlock(e, &dropped, &summary->droppedItems);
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
    s = finishFile(&out, newData.get());
    if (!s.ok()) return s;
  }
  dataFile.reset();

  // The new index.
  s = pair->createIndex(&newIndex);
  if (s.ok()) s = newIndex->append(index.bytes(), index.size());
  if (s.ok()) s = newIndex->sync();
  if (s.ok()) s = newIndex->close();
  if (!s.ok()) return s;
  if (options.interrupted != nullptr && *options.interrupted) return interruptedStatus();
  return Status::OK();
}

Status runPass(const FileNames& names, const CleanOptions& options, CleanSummary* summary) {
  // The replacement abandons, when it is destroyed, what it began and did not commit: the files
  // writeNewPair created are closed by then.
  OutputPair pair(options.env, names, options.reporter);
  summary->left = PairOutcome::kNoNewPair;
  Status s = writeNewPair(names, options, &pair, summary);
  if (!s.ok()) return s;
  Status warning;
  s = pair.commit(&warning, &summary->left);
  if (!s.ok()) return s;
  // The new pair is in place: nothing from here on may fail the run.
  options.progress->pairWritten(summary->deleted);
  if (!warning.ok()) {
    try {
      options.reporter->warning(warning.file(), warning.text());
    } catch (const std::bad_alloc&) {
    }
  }
  return Status::OK();
}

}  // namespace

Status cleanStatics(const FileNames& names, const CleanOptions& options, CleanSummary* summary) {
  try {
    return runPass(names, options, summary);
  } catch (const std::bad_alloc&) {
    summary->left = PairOutcome::kNoNewPair;
    return Status(Status::kOutOfMemory, "", "not enough memory");
  }
}

}  // namespace statics_clean
