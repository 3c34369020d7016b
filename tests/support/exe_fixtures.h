// What the end-to-end tests put in a folder for the executable, and how they wait on a run of it
// under way.

#ifndef STATICS_CLEAN_TESTS_SUPPORT_EXE_FIXTURES_H_
#define STATICS_CLEAN_TESTS_SUPPORT_EXE_FIXTURES_H_

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "support/process.h"

namespace statics_clean {

// The two input files of a pair, as bytes.
struct InputPair {
  std::string index;
  std::string data;
};

// A small pair of 250 entries, some empty, with records of items 0 to 9.
InputPair smallPair();
void putPair(const TempDir& dir, const InputPair& pair);

// A pair of count entries that each name one of 1,000 records (items 0 to 999). Its progress
// output, a line for every 100 entries, is many times what a held run's stdout pipe and stdio
// buffer take, so that a held run stops in the middle of its pass, its lock held and its temporary
// data file written, on any machine.
InputPair manyEntries(uint32_t count);
// The pair of manyEntries(1000000), made once.
const InputPair& largePair();
// Puts largePair() in dir, with list as its "todelete.txt".
void putLargePair(const TempDir& dir, const std::string& list = "5\n");

// dir holds the new pair that the plain model of the pass makes of its inputs with ids deleted.
void expectResult(const TempDir& dir, const std::set<uint16_t>& ids);

// A folder as the tool names it when it says where it looked: its full path, as the system
// writes it.
std::string fullPathOf(const std::string& folder);

bool exists(const std::string& path);
bool has(const std::string& text, const std::string& part);

// Waits until done() holds, looking again every millisecond. Fails if the run ends first, or if
// nothing has come of it in two minutes: a hung run, not a slow one.
void waitUntil(RunningExe& exe, const std::function<bool()>& done, const std::string& what);
// Waits until a held run of a large pair is in its pass: its temporary data file is there.
void waitUntilWriting(RunningExe& exe, const TempDir& dir);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_TESTS_SUPPORT_EXE_FIXTURES_H_
