// DeletionList: the item IDs whose records the cleaning pass drops.
//
// The list keeps the IDs in the order they were read, duplicates included, and is never sorted or
// emptied; beside each, the number of the line of "todelete.txt" it came from, so that what becomes
// of an ID can be told to the user in the terms of the file. mark() answers in constant time
// from a table with one byte for each of the 65,536 possible item IDs, so the cost of a record does
// not grow with the length of the list. A byte rather than a bit per ID: the test is then a single
// load, and the pass tests every record.
//
// An ID written in decimal digits alone ("3274") is read as hexadecimal, but may be meant as
// decimal. Its decimal reading (0x0CCA) is then watched: never deleted, but marked in the same
// table, so that the pass can tell which of them the map holds, and the run can tell the user
// when the list looks decimal (list_findings.h).

#ifndef STATICS_CLEAN_DELETION_LIST_DELETION_LIST_H_
#define STATICS_CLEAN_DELETION_LIST_DELETION_LIST_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace statics_clean {

// The number of possible item IDs: an item ID is 16 bits, compared on all of them.
constexpr size_t kItemIdCount = 65536;

class DeletionList {
 public:
  // What mark() answers, bits that can be combined with |.
  static constexpr unsigned kListed = 1;   // an entry of the list equals the ID: it is deleted
  static constexpr unsigned kWatched = 2;  // the decimal reading of an entry equals the ID
  // An entry not written in decimal digits alone, or whose decimal value passes FFFF.
  static constexpr int32_t kNoDecimalReading = -1;

  // lineNumber: the line of the list file the ID was read from, counted from 1; 0 for none.
  // decimalReading: when the ID was written in decimal digits alone, their value as a decimal
  // number (0 to FFFF); watched when it differs from itemId. Else kNoDecimalReading.
  // spanned: the ID is one that a range spans past its first ("0E76" of "0E75-0E80"), which
  // the writer did not name, so that a map without it is no sign of a slip.
  void append(uint16_t itemId, uint64_t lineNumber = 0,
              int32_t decimalReading = kNoDecimalReading, bool spanned = false) {
    if (spanned) {
      if (spannedRuns_.empty() || spannedRuns_.back().second != ids_.size()) {
        spannedRuns_.push_back({ids_.size(), ids_.size()});
      }
      ++spannedRuns_.back().second;
    }
    ids_.push_back(itemId);
    lines_.push_back(lineNumber);
    decimalReadings_.push_back(decimalReading);
    marks_[itemId] |= kListed;
    if (decimalReading >= 0 && decimalReading != itemId) {
      marks_[static_cast<uint16_t>(decimalReading)] |= kWatched;
      watching_ = true;
    }
  }

  // kListed when any entry of the list equals itemId, compared on all 16 bits, | kWatched when
  // the decimal reading of any entry does; 0 for neither. Without watched IDs (!watching()), it
  // is 1 or 0: the tests of several records can be combined with | and decided by one branch, and
  // the answer counts the records left out as it stands.
  unsigned mark(uint16_t itemId) const { return marks_[itemId]; }
  // Whether any ID is watched.
  bool watching() const { return watching_; }

  // The entries in the order they were appended.
  const std::vector<uint16_t>& ids() const { return ids_; }
  // The line of each entry, in the same order.
  const std::vector<uint64_t>& lines() const { return lines_; }
  // The decimal reading of each entry, in the same order (see append).
  const std::vector<int32_t>& decimalReadings() const { return decimalReadings_; }
  // Whether entry i (from 0, in the order of append) is spanned by a range past its first ID.
  bool spanned(size_t i) const {
    auto run = std::upper_bound(spannedRuns_.begin(), spannedRuns_.end(), std::make_pair(i, i),
                                [](const auto& a, const auto& b) { return a.first < b.first; });
    return run != spannedRuns_.begin() && i < std::prev(run)->second;
  }
  size_t size() const { return ids_.size(); }
  bool empty() const { return ids_.empty(); }

  // The lines of the list file that its reader warned of, in ascending order; the run sums them
  // up after its other warnings about the list.
  void warnedOf(uint64_t lineNumber) { warnedLines_.push_back(lineNumber); }
  const std::vector<uint64_t>& warnedLines() const { return warnedLines_; }

 private:
  std::vector<uint16_t> ids_;
  std::vector<uint64_t> lines_;
  std::vector<int32_t> decimalReadings_;
  // The entries spanned by ranges, as runs [first, end) in ascending order: most lists have none.
  std::vector<std::pair<size_t, size_t>> spannedRuns_;
  std::vector<uint64_t> warnedLines_;
  std::array<uint8_t, kItemIdCount> marks_{};
  bool watching_ = false;
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_DELETION_LIST_DELETION_LIST_H_
