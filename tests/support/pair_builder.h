// Helpers that build static file pairs in tests, and a plain model of what the pass must write.
//
// referenceClean follows the pass's rules one record at a time, with no buffering of any kind, so
// that tests can compare the tool's fast path against it on any pair.

#ifndef STATICS_CLEAN_TESTS_SUPPORT_PAIR_BUILDER_H_
#define STATICS_CLEAN_TESTS_SUPPORT_PAIR_BUILDER_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "deletion_list/deletion_list.h"
#include "statics/clean_statics.h"
#include "statics/static_format.h"

namespace statics_clean {

std::string indexBytes(const std::vector<StaticIndexEntry>& entries);
std::vector<StaticIndexEntry> decodeIndex(const std::string& bytes);

// A 7-byte record of item itemId whose other 5 bytes are derived from tag, so that records of
// the same item can be told apart in the output.
std::string recordBytes(uint16_t itemId, uint32_t tag);

struct ReferenceResult {
  std::string index;
  std::string data;
  int64_t deleted = 0;
  ItemIdSet droppedItems;  // the items of which a record was dropped
};
ReferenceResult referenceClean(const std::string& index, const std::string& data,
                               const std::set<uint16_t>& ids);

// The text of a deletion list naming ids, one per line.
std::string listText(const std::set<uint16_t>& ids);

bool operator==(const StaticIndexEntry& a, const StaticIndexEntry& b);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_TESTS_SUPPORT_PAIR_BUILDER_H_
