// The two static files, "staidx0.mul" and "statics0.mul": the sizes of their records and the
// coding of their fields. The formats, field by field, are in doc/design.md ("The file formats").

#ifndef STATICS_CLEAN_STATICS_STATIC_FORMAT_H_
#define STATICS_CLEAN_STATICS_STATIC_FORMAT_H_

#include <cstdint>

#include "util/coding.h"

namespace statics_clean {

constexpr uint32_t kIndexEntrySize = 12;
constexpr uint32_t kRecordSize = 7;
constexpr int32_t kNoBlock = -1;
constexpr uint32_t kNoLength = 0xFFFFFFFF;

struct StaticIndexEntry {
  int32_t offset;
  uint32_t length;
  uint32_t spare;
};

// An entry that names no block: its block is never read and the entry is copied unchanged.
// (Both tests are made, with |: a branch between them would be taken at random in a map.)
inline bool isEmptyEntry(const StaticIndexEntry& e) {
  return (e.offset == kNoBlock) | (e.length == kNoLength);
}

// REQUIRES: p points at kIndexEntrySize readable bytes.
inline StaticIndexEntry decodeIndexEntry(const unsigned char* p) {
  return StaticIndexEntry{static_cast<int32_t>(decodeFixed32(p)), decodeFixed32(p + 4),
                          decodeFixed32(p + 8)};
}

// REQUIRES: p points at kIndexEntrySize writable bytes.
inline void encodeIndexEntry(unsigned char* p, const StaticIndexEntry& e) {
  encodeFixed32(p, static_cast<uint32_t>(e.offset));
  encodeFixed32(p + 4, e.length);
  encodeFixed32(p + 8, e.spare);
}

// The item ID of the record at p, the only field of a record that the pass looks at; the other
// five bytes are copied as they are, never decoded.
// REQUIRES: p points at kRecordSize readable bytes.
inline uint16_t recordItemId(const unsigned char* p) { return decodeFixed16(p); }

}  // namespace statics_clean

#endif  // STATICS_CLEAN_STATICS_STATIC_FORMAT_H_
