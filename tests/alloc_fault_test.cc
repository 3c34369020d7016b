// Every allocation of a run, failed in turn.
//
// This test program replaces the global operator new so that a chosen allocation throws
// std::bad_alloc, as it does when memory runs out. For each allocation a run makes, the run is
// repeated with that one failing; the user must be left with the new pair (when the failure hit
// nothing the result depends on) or the earlier one, and an error that says so.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "support/pair_builder.h"
#include "support/process.h"
#include "support/tool_run.h"
#include "tool.h"

namespace {

long allocations = 0;  // counted while armed
long failAt = -1;      // the allocation to fail; -1: none
bool armed = false;

void* allocate(std::size_t n) {
  if (armed && ++allocations == failAt) throw std::bad_alloc();
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace statics_clean {
namespace {

// text with each occurrence of folder replaced by name.
std::string withFolderAs(std::string text, const std::string& folder, const std::string& name) {
  for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at)) {
    text.replace(at, folder.size(), name);
  }
  return text;
}

RunResult runArmed(const std::string& folder, long failing) {
  ScratchStream out;
  ScratchStream err;
  ToolContext context;
  context.env = Env::Default();
  context.folder = folder;
  context.out = out.get();
  context.err = err.get();
  allocations = 0;
  failAt = failing;
  armed = true;
  int status = runTool(context);
  armed = false;
  return RunResult{status, out.contents(), err.contents()};
}

TEST(AllocationFaults, EachAllocationFailedLeavesTheNewPairOrTheEarlierOne) {
  std::vector<StaticIndexEntry> entries;
  std::string data;
  for (uint32_t i = 0; i < 300; ++i) {
    entries.push_back({static_cast<int32_t>(data.size()), 7 * (i % 4) + (i == 7 ? 3 : 0), i});
    for (uint32_t r = 0; r < i % 4; ++r) data += recordBytes(static_cast<uint16_t>(r), i);
    if (i == 7) data += "abc";
  }
  const std::string index = indexBytes(entries);
  ReferenceResult expected = referenceClean(index, data, {1, 2});

  auto prepare = [&](const TempDir& dir) {
    writeFile(dir.file("todelete.txt"), "1\nnot an id\n2\n9\n");  // no record of item 9
    writeFile(dir.file("staidx0.mul"), index);
    writeFile(dir.file("statics0.mul"), data);
    writeFile(dir.file("staidx0_n.mul"), "earlier index");
    writeFile(dir.file("statics0_n.mul"), "earlier data");
  };
  const std::vector<std::string> allNames{"staidx0.mul", "staidx0_n.mul", "statics0.mul",
                                          "statics0_n.mul", "todelete.txt"};

  long total = 0;
  std::string warnings;  // what a run that succeeds prints on stderr
  if (const char* only = std::getenv("ALLOC_FAIL_AT")) {  // for debugging one case
    TempDir dir;
    prepare(dir);
    runArmed(dir.path(), std::atol(only));
    return;
  }
  {
    TempDir dir;
    prepare(dir);
    RunResult o = runArmed(dir.path(), -1);
    ASSERT_EQ(o.exitStatus, 0) << o.err;
    total = allocations;
    warnings = withFolderAs(o.err, dir.path(), "DIR");
  }
  ASSERT_GT(total, 10);
  int failed = 0;
  int indexNotHeld = 0;  // runs that failed at the pass's image of the index
  int warningsLost = 0;  // runs that succeeded but could not show every warning
  for (long k = 1; k <= total; ++k) {
    SCOPED_TRACE("failed allocation " + std::to_string(k) + " of " + std::to_string(total));
    TempDir dir;
    prepare(dir);
    RunResult o = runArmed(dir.path(), k);
    EXPECT_EQ(dir.names(), allNames);
    const std::string err = withFolderAs(o.err, dir.path(), "DIR");
    // What was printed on stderr before the last line, as a run that succeeds prints it.
    const size_t last = err.empty() ? 0 : err.rfind('\n', err.size() - 2) + 1;  // npos + 1 is 0
    EXPECT_EQ(warnings.compare(0, last, err, 0, last), 0) << err;
    if (o.exitStatus == 0) {
      // Once the new pair stands the run has succeeded, also when memory runs out while it warns
      // of the items that had no record: it says that it could not show them all.
      EXPECT_TRUE(readFile(dir.file("staidx0_n.mul")) == expected.index);
      EXPECT_TRUE(readFile(dir.file("statics0_n.mul")) == expected.data);
      EXPECT_NE(o.out.find(std::to_string(expected.deleted) + " items deleted!\n"),
                std::string::npos);
      if (err != warnings) {
        ++warningsLost;
        EXPECT_EQ(err.substr(last),
                  "statics-clean: not enough memory to show every warning; the new pair is in "
                  "place\n");
      }
      continue;
    }
    ++failed;
    EXPECT_EQ(o.exitStatus, 1);
    // The warnings the run had got to, and then one line that says memory ran out, in one of
    // the forms the tool has for it.
    const std::string error = err.substr(last);
    if (error.find("staidx0.mul: not enough memory to hold its") != std::string::npos)
      ++indexNotHeld;
    EXPECT_TRUE(error == "statics-clean: not enough memory; no new pair was written\n" ||
                error ==
                    "statics-clean: DIR/todelete.txt: not enough memory to hold the list; no new "
                    "pair was written\n" ||
                error ==
                    "statics-clean: DIR/staidx0.mul: not enough memory to hold its 300 entries; "
                    "no new pair was written\n")
        << error;
    EXPECT_EQ(o.out.find("items deleted!"), std::string::npos);
    EXPECT_TRUE(readFile(dir.file("staidx0_n.mul")) == "earlier index");
    EXPECT_TRUE(readFile(dir.file("statics0_n.mul")) == "earlier data");
  }
  // The walk failed runs, and reached the pass: its image of the index was among the allocations
  // that failed. (How many of the allocations come before the commit and how many after it, in
  // the warnings, moves with the length of the temporary folder's name: no share of them is
  // checked.)
  EXPECT_GT(failed, 0);
  EXPECT_GT(indexNotHeld, 0);
  // The walk reached the warnings made after the new pair was in place.
  EXPECT_GT(warningsLost, 0);
}

}  // namespace
}  // namespace statics_clean
