/*
 * Warns of listed IDs that deleted nothing, once per item at its first line that a range does not
 * span past. It gives a decimal hint when the map holds the ID's differing decimal reading, and
 * otherwise a no-record warning. Both kinds are capped by CappedWarnings and stay silent at lines
 * the reader already warned of. One further warning may then cover a whole list written in
 * decimal, and a last line counts the distinct lines warned of.
 */
#include "list_findings.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "util/text.h"

namespace statics_clean {

namespace {

std::string counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void reportListFindings(const DeletionList& list, const CleanSummary& summary,
                        const std::string& listPath, Reporter* reporter) {
  const ItemIdSet& dropped = summary.droppedItems;
  // Whether the map holds a record of an entry's decimal reading: one the pass watched for, or
  // one it deleted, as the reading was listed too.
  auto decimalHeld = [&](size_t i) {
    const int32_t d = list.decimalReadings()[i];
    return d >= 0 &&
           (summary.watchedItems[static_cast<uint16_t>(d)] || dropped[static_cast<uint16_t>(d)]);
  };
  auto readsDiffer = [&](size_t i) {
    const int32_t d = list.decimalReadings()[i];
    // "5" reads as 5 either way, so it cannot be a misread decimal; "10" reads as 0x10, which is
    // 16, not 10.
    return d >= 0 && d != list.ids()[i];
  };

  // A line the reader warned of has had its one warning: what the map tells of its IDs is not
  // said again there.
  std::vector<uint64_t> warnedLines = list.warnedLines();
  // The sorted copy holds the reader's lines alone, while warnedLines also gains the lines warned
  // of here, for the closing count.
  std::vector<uint64_t> readerWarned = warnedLines;
  std::sort(readerWarned.begin(), readerWarned.end());
  ItemIdSet reported;
  CappedWarnings notFound(reporter), looksDecimal(reporter);
  for (size_t i = 0; i < list.size(); ++i) {
    const uint16_t itemId = list.ids()[i];
    // The item is marked before the reader's-line check, so its later lines stay silent even when
    // its first line was one the reader warned of.
    if (dropped[itemId] || reported[itemId] || list.spanned(i)) continue;
    reported.set(itemId);
    const uint64_t line = list.lines()[i];
    if (!readerWarned.empty() &&
        std::binary_search(readerWarned.begin(), readerWarned.end(), line)) {
      continue;
    }
    // The line is counted even when a cap hides its warning, so the closing total includes it.
    warnedLines.push_back(line);
    if (readsDiffer(i) && decimalHeld(i)) {
      if (!looksDecimal.next()) continue;
      const uint16_t decimal = static_cast<uint16_t>(list.decimalReadings()[i]);
      reporter->warning(atLine(listPath, line), "\"" + std::to_string(decimal) + "\" is read as " +
                                                    itemText(itemId) + "; if it is the decimal " +
                                                    std::to_string(decimal) + ", write " +
                                                    writtenId(decimal));
    } else if (notFound.next()) {
      reporter->warning(atLine(listPath, line), "no record of item " + itemText(itemId) +
                                                    " was found; nothing was deleted for it");
    }
  }
  looksDecimal.reportRest(listPath, "more IDs read as hexadecimal that may be decimal");
  notFound.reportRest(listPath, "more listed items had no record; nothing was deleted for them");

  // The whole list in decimal digits, on a map that holds both readings of its IDs.
  bool wholeList = !list.empty();
  size_t example = list.size();  // an entry of which the map holds both readings
  for (size_t i = 0; i < list.size() && wholeList; ++i) {
    if (list.decimalReadings()[i] < 0) wholeList = false;
    if (!readsDiffer(i)) continue;
    if (!decimalHeld(i)) wholeList = false;
    // The example must have deleted something by its hex reading, which shows that the map holds
    // both of its readings; without such an entry the whole-list warning is not given.
    if (dropped[list.ids()[i]] && example == list.size()) example = i;
  }
  if (wholeList && example < list.size()) {
    const uint16_t decimal = static_cast<uint16_t>(list.decimalReadings()[example]);
    reporter->warning(listPath, list.size() == 1
                                    ? "its one ID is read as hexadecimal; if it is decimal, write " +
                                          std::to_string(decimal) + " as " + writtenId(decimal)
                                    : "its " + std::to_string(list.size()) +
                                          " IDs are read as hexadecimal; if they are decimal, "
                                          "write " +
                                          std::to_string(decimal) + " as " + writtenId(decimal) +
                                          ", and so on");
  }

  std::sort(warnedLines.begin(), warnedLines.end());
  const size_t lines = static_cast<size_t>(std::unique(warnedLines.begin(), warnedLines.end()) -
                                           warnedLines.begin());
  // Neither the reader nor this function said anything about the list, so no summary line is
  // written.
  if (lines == 0 && !(wholeList && example < list.size())) return;
  std::string what = counted(list.size(), "ID", "IDs") + " read; ";
  if (lines == 0) {
    // Reached only after the whole-list warning, when no single line was warned of.
    what += "the list as a whole is warned of above";
  } else {
    what += std::to_string(lines) + (lines == 1 ? " of its lines is" : " of its lines are") +
            " warned of above";
  }
  reporter->warning(listPath, what);
}

}  // namespace statics_clean
