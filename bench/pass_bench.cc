// pass-bench: times the cleaning pass alone, in memory.
//
//   pass-bench FOLDER [RUNS [LIST]]
//
// Reads FOLDER's pair (written by make-pair) into an in-memory Env whose new files keep nothing,
// and makes the new pair from it RUNS times (7 by default), as the run does (makeNewPair: the pass,
// and the commit around it), with the one common item of make-pair's lists, or
// with the list file LIST, read as the tool reads todelete.txt (list-decimal.txt, say, whose
// decimal IDs have the pass watch for items).
// Prints the least and the median time of a run. With no disk, no page cache and no syncs, the
// figure moves far less than the tool's own time does on a shared machine: it is the one to
// compare builds by, each run in turn with the other's (the least of each run, over rounds).
// What it includes beside the pass: the in-memory file's copy of the bytes it is read from, and
// the commit's digest of the bytes written, with its steps in memory.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "deletion_list/load_deletion_list.h"
#include "diagnostics.h"
#include "statics/clean_statics.h"
#include "statics/static_format.h"
#include "support/mem_env.h"
#include "tool.h"

namespace {

using namespace statics_clean;

class QuietReporter : public Reporter {
 public:
  void warning(const std::string&, const std::string&) override {}
};

class NoProgress : public PassProgress {
 public:
  void atEntry(uint64_t, uint64_t) override {}
  void entriesDone() override {}
};

// A MemEnv whose new files count their bytes and keep none.
class SinkEnv : public MemEnv {
 public:
  Status createWritable(const std::string& path, std::unique_ptr<WritableFile>* file) override {
    Status s = MemEnv::createWritable(path, file);
    if (s.ok()) file->reset(new Sink);
    return s;
  }

 private:
  class Sink : public WritableFile {
   public:
    Status append(const char*, size_t n) override {
      bytes_ += n;
      return Status::OK();
    }
    Status reserve(uint64_t) override { return Status::OK(); }
    Status sync() override { return Status::OK(); }
    Status close() override { return Status::OK(); }

   private:
    uint64_t bytes_ = 0;
  };
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pass-bench FOLDER [RUNS [LIST]]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
  const std::string index = slurp(folder + "/staidx0.mul");
  const std::string data = slurp(folder + "/statics0.mul");
  DeletionList list;
  if (argc > 3) {
    MemEnv listEnv;
    listEnv.put("todelete.txt", slurp(argv[3]));
    QuietReporter quiet;
    Status s = loadDeletionList(&listEnv, "todelete.txt", &list, &quiet);
    if (!s.ok()) {
      std::fputs(diagnosticLine(s).c_str(), stderr);
      return 1;
    }
  } else {
    list.append(0x0100);  // make-pair's common item, first in each of its lists
  }
  std::vector<double> millis;
  int64_t deleted = 0;
  for (int r = 0; r < runs; ++r) {
    SinkEnv env;
    env.put("staidx0.mul", index);
    env.put("statics0.mul", data);
    QuietReporter reporter;
    NoProgress progress;
    CleanOptions options;
    options.env = &env;
    options.list = &list;
    options.reporter = &reporter;
    options.progress = &progress;
    CleanSummary summary;
    const auto start = std::chrono::steady_clock::now();
    const FileNames names(".");
    PairOutcome left;
    Status leftBehind;
    Status s = makeNewPair(names, options, &summary, &left, &leftBehind);
    const auto end = std::chrono::steady_clock::now();
    if (!s.ok()) {
      std::fputs(diagnosticLine(s).c_str(), stderr);
      return 1;
    }
    deleted = summary.deleted;
    millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(millis.begin(), millis.end());
  std::printf("%zu records, %lld deleted: least %.2f ms, median %.2f ms of %d runs\n",
              data.size() / kRecordSize, static_cast<long long>(deleted), millis.front(),
              millis[millis.size() / 2], runs);
  return 0;
}
