// DeletionList: the item IDs whose records the cleaning pass drops.
//
// The list keeps the IDs in the order they were read, duplicates included, and is never sorted or
// emptied; beside each, the number of the line of "todelete.txt" it came from, so that what becomes
// of an ID can be told to the user in the terms of the file. mark() answers in constant time
// from a table with one byte for each of the 65,536 possible item IDs, so the cost of a record does
// not grow with the length of the list. A byte rather than a bit per ID: the test is then a single
// load, and the pass tests every record.

#ifndef STATICS_CLEAN_DELETION_LIST_DELETION_LIST_H_
#define STATICS_CLEAN_DELETION_LIST_DELETION_LIST_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace statics_clean {

// The number of possible item IDs: an item ID is 16 bits, compared on all of them.
constexpr size_t kItemIdCount = 65536;

class DeletionList {
 public:
  // lineNumber: the line of the list file the ID was read from, counted from 1; 0 for none.
  void append(uint16_t itemId, uint64_t lineNumber = 0) {
    ids_.push_back(itemId);
    lines_.push_back(lineNumber);
    present_[itemId] = 1;
  }

  // 1 when any entry of the list equals itemId, compared on all 16 bits, else 0: the tests of
  // several records can be combined with | and decided by one branch.
  unsigned mark(uint16_t itemId) const { return present_[itemId]; }

  // The entries in the order they were appended.
  const std::vector<uint16_t>& ids() const { return ids_; }
  // The line of each entry, in the same order.
  const std::vector<uint64_t>& lines() const { return lines_; }
  size_t size() const { return ids_.size(); }
  bool empty() const { return ids_.empty(); }

 private:
  std::vector<uint16_t> ids_;
  std::vector<uint64_t> lines_;
  std::array<uint8_t, kItemIdCount> present_{};
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_DELETION_LIST_DELETION_LIST_H_
