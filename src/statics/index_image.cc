#include "statics/index_image.h"

#include <new>

namespace statics_clean {

Status IndexImage::read(ReadableFile* file, const std::string& path) {
  uint64_t size = 0;
  Status s = file->size(&size);
  if (!s.ok()) return s;
  if (size % kIndexEntrySize != 0) {
    return Status(Status::kCorrupt, path,
                  "size " + std::to_string(size) + " is not a multiple of 12");
  }
  count_ = size / kIndexEntrySize;
  // Not zero-filled: every byte is read over at once.
  bytes_.reset(new (std::nothrow) unsigned char[size == 0 ? 1 : size]);
  if (bytes_ == nullptr) {
    return Status(Status::kOutOfMemory, path,
                  "not enough memory to hold its " + std::to_string(count_) + " entries");
  }
  size_t got = 0;
  s = file->read(reinterpret_cast<char*>(bytes_.get()), static_cast<size_t>(size), &got);
  if (!s.ok()) return s;
  if (got < size) {
    return Status(Status::kCorrupt, path,
                  "the file ends at byte " + std::to_string(got) + ", before its size of " +
                      std::to_string(size) + " bytes");
  }
  return Status::OK();
}

Status checkEntries(const IndexImage& index, uint64_t dataSize, const std::string& indexPath,
                    const std::string& dataPath, Reporter* reporter) {
  CappedWarnings oddLengths(reporter);
  for (uint64_t i = 0; i < index.count(); ++i) {
    const StaticIndexEntry e = index.get(i);
    if (isEmptyEntry(e)) continue;
    if (e.offset < 0 || static_cast<uint64_t>(e.offset) + e.length > dataSize) {
      return Status(Status::kCorrupt, indexPath,
                    "entry " + std::to_string(i) + " (offset " + std::to_string(e.offset) +
                        ", length " + std::to_string(e.length) + ") lies outside " + dataPath +
                        " (" + std::to_string(dataSize) + " bytes)");
    }
    if (e.length % kRecordSize != 0 && oddLengths.next()) {
      reporter->warning(
          indexPath, "entry " + std::to_string(i) + ": length " + std::to_string(e.length) +
                         " is not a multiple of 7; its last " +
                         std::to_string(e.length % kRecordSize) + " bytes are copied as they are");
    }
  }
  oddLengths.reportRest(indexPath, "more entries have a length that is not a multiple of 7");
  return Status::OK();
}

}  // namespace statics_clean
