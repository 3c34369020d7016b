// Reporter: where a step sends warnings, things the user should know that do not stop the run.
//
// A step names the file (or its line, atLine) and says what it noticed; the driver's Reporter
// prints that as "statics-clean: FILE: what" on stderr, the same form as an error. What a warning
// names is written one way everywhere: a line of a file as atLine writes it, an item as itemText.

#ifndef STATICS_CLEAN_UTIL_REPORTER_H_
#define STATICS_CLEAN_UTIL_REPORTER_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace statics_clean {

// A line of a file, as a warning names it: "todelete.txt:12".
inline std::string atLine(const std::string& file, uint64_t line) {
  return file + ":" + std::to_string(line);
}

// An item, as a message names it: "0x01A2", in four hexadecimal digits.
inline std::string itemText(uint16_t itemId) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", itemId);
  return text;
}

class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void warning(const std::string& file, const std::string& what) = 0;
};

// Warnings of one kind, of which a file may give thousands (a list of bad lines, a damaged
// index): the first kShown are reported one by one, and the rest are counted in one more line, so
// that the screen shows the first ones and how many there are in all.
//
//   CappedWarnings ignored(reporter);
//   for (...) if (ignored.next()) reporter->warning(file, "...");
//   ignored.reportRest(file, "more lines that are not item IDs ignored");
class CappedWarnings {
 public:
  static constexpr size_t kShown = 10;

  explicit CappedWarnings(Reporter* reporter) : reporter_(reporter) {}

  // Counts one more warning; true while it is among the first kShown, to be reported.
  bool next() { return ++count_ <= kShown; }

  // Reports "FILE: N REST" for the N warnings past the first kShown, if any. Builds nothing
  // otherwise: a run whose new pair is in place must not fail for want of memory here.
  void reportRest(const std::string& file, const char* rest) {
    if (count_ > kShown) reporter_->warning(file, std::to_string(count_ - kShown) + " " + rest);
  }

 private:
  Reporter* reporter_;
  size_t count_ = 0;
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_UTIL_REPORTER_H_
