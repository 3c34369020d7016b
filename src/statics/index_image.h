// IndexImage: the index as it is on disk, held whole in memory while the pass updates it.
//
// The pass decodes each entry where it stands and encodes the updated entry back into the same
// bytes, which are finally written out whole: one copy of the index in memory, and no pass over
// it to convert it either way.

#ifndef STATICS_CLEAN_STATICS_INDEX_IMAGE_H_
#define STATICS_CLEAN_STATICS_INDEX_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "statics/static_format.h"
#include "util/env.h"
#include "util/reporter.h"
#include "util/status.h"

namespace statics_clean {

class IndexImage {
 public:
  uint64_t count() const { return count_; }
  // REQUIRES: i < count().
  StaticIndexEntry get(uint64_t i) const { return decodeIndexEntry(at(i)); }
  void set(uint64_t i, const StaticIndexEntry& e) { encodeIndexEntry(at(i), e); }
  // The entries' bytes, as they are to be written.
  const char* bytes() const { return reinterpret_cast<const char*>(bytes_.get()); }
  size_t size() const { return static_cast<size_t>(count_ * kIndexEntrySize); }

  // Reads the index whole from file, named path in messages: kCorrupt when its size is not a
  // multiple of 12 or it ends before its size, kOutOfMemory when it does not fit in memory.
  Status read(ReadableFile* file, const std::string& path);

 private:
  unsigned char* at(uint64_t i) const { return bytes_.get() + i * kIndexEntrySize; }

  std::unique_ptr<unsigned char[]> bytes_;
  uint64_t count_ = 0;
};

// Checks, before any output exists, that every non-empty entry's block lies inside the data file
// of dataSize bytes (kCorrupt, naming the first that does not), and warns of lengths that are not
// a multiple of 7.
Status checkEntries(const IndexImage& index, uint64_t dataSize, const std::string& indexPath,
                    const std::string& dataPath, Reporter* reporter);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_STATICS_INDEX_IMAGE_H_
