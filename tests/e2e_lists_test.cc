// Lists as users write them, run by the executable as todelete.txt: each deletes what its writer
// meant, or is warned of on the line that goes wrong, in words that say how to write it, and a
// right list is quiet.
//
// tests/data/lists/ holds each list byte for byte as a program saved it (lines end in CR LF):
// Notepad in UTF-8 and in "ANSI", Excel's "Unicode Text" (UTF-16 with tabs) and its CSV with ";",
// and text copied from a web page. Each is meant for a pair that holds one record of each of 26
// items, and of no other.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/exe_fixtures.h"
#include "support/fixtures.h"
#include "support/pair_builder.h"
#include "support/process.h"

namespace statics_clean {
namespace {

const std::string kExe = STATICS_CLEAN_EXE;
const std::string kLists = STATICS_CLEAN_LISTS;

// One record of each item, an entry each.
InputPair listsPair() {
  const uint16_t items[] = {0x0FFA, 0x0FFB, 0x0FFC, 0x0FFD, 0x0FFE, 0x0FFF, 0x09C4, 0x0500, 0x0501,
                            0x0502, 0x1234, 0x1235, 0x2015, 0x3001, 0x0E75, 0x0E76, 0x0E77, 0x0E78,
                            0x0E80, 0x0F00, 0x0F05, 0x0B41, 0x01A2, 0x0FAC, 0x0BAD, 0xE750};
  std::vector<StaticIndexEntry> entries;
  std::string data;
  for (uint16_t id : items) {
    entries.push_back({static_cast<int32_t>(data.size()), 7, 0});
    data += recordBytes(id, id);
  }
  return {indexBytes(entries), data};
}

// The columns a line of UTF-8 takes on a console, every character of these lists being narrow.
size_t columns(const std::string& line) {
  size_t n = 0;
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

std::string at(int line, const std::string& what) {
  return "statics-clean: todelete.txt:" + std::to_string(line) + ": " + what + "\n";
}
std::string summedUp(const std::string& what) {
  return "statics-clean: todelete.txt: " + what + "\n";
}
std::string notFound(int line, const char* item) {
  return at(line,
            std::string("no record of item ") + item + " was found; nothing was deleted for it");
}

TEST(Lists, EachGivesWhatItsWriterMeantOrSaysWhereItGoesWrong) {
  struct Case {
    const char* file;
    std::set<uint16_t> deleted;
    std::string err;
  };
  const Case cases[] = {
      // Right lists: quiet.
      {"hex-digits-only-right.txt", {0x1234, 0x1235, 0x2015, 0x3001}, ""},
      {"notes-with-hex-words.txt", {0x0E75, 0x0B41, 0x01A2, 0x0FAC, 0x0E76}, ""},
      {"web-copy-spaces.txt", {0x0E75, 0x0E76, 0x0E77, 0x0E78}, ""},
      {"cyrillic-notes-utf8.txt", {0x0E75, 0x0E76}, ""},
      // Right IDs under a header row, which is not an ID.
      {"excel-unicode-tabs.txt",
       {0x0E75, 0x0E76, 0x0E77},
       at(1, "\"ID<tab>Name\" is not an item ID (0 to FFFF); line ignored") +
           summedUp("3 IDs read; 1 of its lines is warned of above")},
      {"semicolon-csv.txt",
       {0x0E75, 0x0E76},
       at(1, "\"ID;Name\" is not an item ID (0 to FFFF); line ignored") +
           summedUp("2 IDs read; 1 of its lines is warned of above")},
      // Lists that go wrong, each line where it does.
      {"decimal-from-editor.txt",
       {},
       at(1, "\"4090\" is read as 0x4090; if it is the decimal 4090, write 0FFA") +
           at(2, "\"4091\" is read as 0x4091; if it is the decimal 4091, write 0FFB") +
           at(3, "\"4092\" is read as 0x4092; if it is the decimal 4092, write 0FFC") +
           at(4, "\"4093\" is read as 0x4093; if it is the decimal 4093, write 0FFD") +
           at(5, "\"4094\" is read as 0x4094; if it is the decimal 4094, write 0FFE") +
           at(6, "\"4095\" is read as 0x4095; if it is the decimal 4095, write 0FFF") +
           at(7, "\"2500\" is read as 0x2500; if it is the decimal 2500, write 09C4") +
           summedUp("7 IDs read; 7 of its lines are warned of above")},
      {"decimal-beside-hex.txt",
       {},
       at(1,
          "\"1280\" is read as 0x1280; if it is the decimal of 0x0500 beside it, put 0500 "
          "first") +
           at(2,
              "\"1281\" is read as 0x1281; if it is the decimal of 0x0501 beside it, put 0501 "
              "first") +
           at(3,
              "\"1282\" is read as 0x1282; if it is the decimal of 0x0502 beside it, put 0502 "
              "first") +
           notFound(1, "0x1280") + notFound(2, "0x1281") + notFound(3, "0x1282") +
           summedUp("3 IDs read; 3 of its lines are warned of above")},
      {"five-digit-typos.txt",
       {0x0E75, 0xE750, 0x0E76, 0x0E77},
       at(2, "0xE750 is read from \"0E750\"; an ID has at most 4 digits") +
           at(3, "0x0E76 is read from \"0x00E76\"; an ID has at most 4 digits") +
           summedUp("4 IDs read; 2 of its lines are warned of above")},
      {"range-with-dots.txt",
       {0x0E75, 0x0F00},
       at(1, "a range is not read; only 0x0E75 is deleted: put every ID of it on its own line") +
           at(2,
              "a range is not read; only 0x0F00 is deleted: put every ID of it on its own line") +
           summedUp("2 IDs read; 2 of its lines are warned of above")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    putPair(dir, listsPair());
    writeFile(dir.file("todelete.txt"), readFile(kLists + "/" + c.file));
    RunResult run = runExe(kExe, dir.path());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out,
              "\r0.00 %\r100.00 %\n" + std::to_string(c.deleted.size()) + " items deleted!\n");
    EXPECT_EQ(run.err, c.err);
    expectResult(dir, c.deleted);
    // Every line fits a console of 120 columns.
    for (size_t from = 0, end; (end = run.err.find('\n', from)) != std::string::npos;
         from = end + 1) {
      EXPECT_LE(columns(run.err.substr(from, end - from)), 120u)
          << run.err.substr(from, end - from);
    }
  }
}

}  // namespace
}  // namespace statics_clean
