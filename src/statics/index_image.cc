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

namespace {

// Kept out of the loop of checkEntries, so that the loop only tests a length for a multiple of 7
// and does not work out the remainder that this message needs: inlined, it cost the check of a
// map-sized index 3.5 M more instructions.
[[gnu::noinline]] void warnOddLength(uint64_t i, uint32_t length, const std::string& indexPath,
                                     Reporter* reporter) {
  reporter->warning(indexPath, "entry " + std::to_string(i) + ": length " + std::to_string(length) +
                                   " is not a multiple of 7; its last " +
                                   std::to_string(length % kRecordSize) +
                                   " bytes are copied as they are");
}

}  // namespace

Status checkEntries(const IndexImage& index, uint64_t dataSize, const std::string& indexPath,
                    const std::string& dataPath, Reporter* reporter) {
  CappedWarnings oddLengths(reporter);
  // The entries' bytes and count are taken once: a warning's call through reporter could, for all
  // the compiler knows, change index, and would have them read again for every entry.
  const unsigned char* const entries = reinterpret_cast<const unsigned char*>(index.bytes());
  const uint64_t count = index.count();
  for (uint64_t i = 0; i < count; ++i) {
    const StaticIndexEntry e = decodeIndexEntry(entries + i * kIndexEntrySize);
    if (isEmptyEntry(e)) continue;
    if (e.offset < 0 || static_cast<uint64_t>(e.offset) + e.length > dataSize) {
      return Status(Status::kCorrupt, indexPath,
                    "entry " + std::to_string(i) + " (offset " + std::to_string(e.offset) +
                        ", length " + std::to_string(e.length) + ") lies outside " + dataPath +
                        " (" + std::to_string(dataSize) + " bytes)");
    }
    if (e.length % kRecordSize != 0 && oddLengths.next())
      warnOddLength(i, e.length, indexPath, reporter);
  }
  oddLengths.reportRest(indexPath, "more entries have a length that is not a multiple of 7");
  return Status::OK();
}

}  // namespace statics_clean
