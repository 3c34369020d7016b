// statics-bench: times statics-clean against a safe copy of the same data file.
//
//   statics-bench [--lists=1,10000] TOOL SAFE_COPY FOLDER [RUNS [BASELINE_TOOL]]
//
// FOLDER holds a pair and the lists written by make-pair; --lists picks which of them (all four
// by default). After one warm-up round, each of RUNS rounds (default 21) runs, for each list in
// turn, the tool with that list as todelete.txt and the safe copy, one right after the other, so
// that every measurement has its baseline next to it in time; the order of the two alternates
// from round to round, so that neither always runs on the other's heels. Each pair gives two
// ratios, tool over copy: of the wall time, and of the processor time (user + system, from
// wait4). Per list it prints the medians of the times and of the per-pair ratios, with their
// quartiles and extremes, the user and system parts of the processor time, and the tool's largest
// peak resident memory beside the memory bound: index + largest block + 8 MiB; and the tool's
// wall time with the last list over that with the first, same round.
//
// With BASELINE_TOOL (another build of the tool), each round runs it too, in the same pair, and a
// second table gives its ratios against the same copies, and a third the per-round ratios of the
// tool to the baseline, of the wall and of the processor time: how a change moved the times,
// measured against the same noise.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "statics/static_format.h"

namespace {

struct Measure {
  double seconds = 0;
  double userSeconds = 0;
  double systemSeconds = 0;
  long peakKiB = 0;
  double cpu() const { return userSeconds + systemSeconds; }
};

double seconds(const struct timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

Measure run(const std::vector<std::string>& argv, const std::string& dir) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);  // the lists name items the map does not have: their warnings
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage;
  ::wait4(pid, &status, 0, &usage);
  Measure m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "statics-bench: %s failed\n", argv[0].c_str());
    std::exit(1);
  }
  m.userSeconds = seconds(usage.ru_utime);
  m.systemSeconds = seconds(usage.ru_stime);
  m.peakKiB = usage.ru_maxrss;
  return m;
}

// The value below which a fraction q of v lies, between neighbours as a spreadsheet does.
double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const size_t below = static_cast<size_t>(at);
  if (below + 1 >= v.size()) return v.back();
  return v[below] + (at - static_cast<double>(below)) * (v[below + 1] - v[below]);
}
double median(const std::vector<double>& v) { return quantile(v, 0.5); }

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> splitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
  return parts;
}

// One program's measurements for one list, each paired with the copy of the same round.
struct Series {
  std::vector<double> wall, user, system, cpu, wallRatio, cpuRatio;
  long peakKiB = 0;
  void add(const Measure& m, const Measure& copy) {
    wall.push_back(m.seconds);
    user.push_back(m.userSeconds);
    system.push_back(m.systemSeconds);
    cpu.push_back(m.cpu());
    wallRatio.push_back(m.seconds / copy.seconds);
    cpuRatio.push_back(m.cpu() / copy.cpu());
    peakKiB = std::max(peakKiB, m.peakKiB);
  }
};

// "1.08 (1.03-1.14, 0.91-1.40)": the median, the quartiles and the extremes.
std::string spread(const std::vector<double>& v) {
  char text[80];
  std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f, %.2f-%.2f)", median(v), quantile(v, 0.25),
                quantile(v, 0.75), *std::min_element(v.begin(), v.end()),
                *std::max_element(v.begin(), v.end()));
  return text;
}

void printTable(const char* title, const std::vector<std::string>& lists,
                const std::vector<Series>& program, const std::vector<Series>& copy,
                double boundMiB) {
  std::printf(
      "\n%s\n\n"
      "| list | wall (s) | copy wall (s) | wall ratio: median (quartiles, extremes) | "
      "CPU (s): user + sys | copy CPU (s): user + sys | CPU ratio: median (quartiles, extremes) "
      "| peak RSS (MiB) | bound (MiB) |\n"
      "|---:|---:|---:|---|---:|---:|---|---:|---:|\n",
      title);
  for (size_t l = 0; l < lists.size(); ++l) {
    const Series& p = program[l];
    const Series& c = copy[l];
    std::printf(
        "| %s | %.3f | %.3f | %s | %.3f: %.3f + %.3f | %.3f: %.3f + %.3f | %s | %.1f | %.1f |\n",
        lists[l].c_str(), median(p.wall), median(c.wall), spread(p.wallRatio).c_str(),
        median(p.cpu), median(p.user), median(p.system), median(c.cpu), median(c.user),
        median(c.system), spread(p.cpuRatio).c_str(), p.peakKiB / 1024.0, boundMiB);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> lists{"1", "100", "10000", "65536"};
  int first = 1;
  if (argc > 1 && std::strncmp(argv[1], "--lists=", 8) == 0) {
    lists = splitCommas(argv[1] + 8);
    first = 2;
  }
  if (argc - first < 3) {
    std::fprintf(stderr,
                 "usage: statics-bench [--lists=1,10000] TOOL SAFE_COPY FOLDER "
                 "[RUNS [BASELINE_TOOL]]\n");
    return 2;
  }
  const std::string tool = argv[first], copy = argv[first + 1], dir = argv[first + 2];
  // RUNS is a count of rounds: anything else (a word, 0) would leave the rounds' medians empty.
  int runs = 21;
  if (argc > first + 3) {
    char* end = nullptr;
    const long n = std::strtol(argv[first + 3], &end, 10);
    if (*argv[first + 3] == '\0' || *end != '\0' || n < 1 || n > 10000) {
      std::fprintf(stderr, "statics-bench: RUNS must be a number of rounds, 1 or more, not \"%s\"\n",
                   argv[first + 3]);
      return 2;
    }
    runs = static_cast<int>(n);
  }
  const std::string baseline = argc > first + 4 ? argv[first + 4] : "";

  // The memory bound of the tool on this pair.
  const std::string index = slurp(dir + "/staidx0.mul");
  uint64_t largest = 0;
  for (size_t i = 0; i + 12 <= index.size(); i += 12) {
    auto e = statics_clean::decodeIndexEntry(reinterpret_cast<const unsigned char*>(&index[i]));
    if (!statics_clean::isEmptyEntry(e)) largest = std::max<uint64_t>(largest, e.length);
  }
  struct stat st;
  ::stat((dir + "/statics0.mul").c_str(), &st);
  const double boundMiB = (index.size() + largest) / 1048576.0 + 8;
  std::printf(
      "pair: %zu entries (%.1f MiB index), %.1f MiB data, largest block %llu bytes; "
      "%d rounds after a warm-up\n",
      index.size() / 12, index.size() / 1048576.0, st.st_size / 1048576.0,
      static_cast<unsigned long long>(largest), runs);

  std::vector<std::string> texts;
  for (const std::string& list : lists) texts.push_back(slurp(dir + "/list-" + list + ".txt"));
  const std::vector<std::string> copyArgs{copy, "statics0.mul", "copy_of_statics0.mul"};
  std::vector<Series> toolSeries(lists.size()), baseSeries(lists.size()), copySeries(lists.size());
  std::vector<std::vector<double>> overBase(lists.size()), cpuOverBase(lists.size());
  for (int round = -1; round < runs; ++round) {  // round -1 is the warm-up
    for (size_t l = 0; l < lists.size(); ++l) {
      std::ofstream(dir + "/todelete.txt", std::ios::binary) << texts[l];
      Measure t, b, c;
      if (round % 2 == 0) {
        t = run({tool}, dir);
        if (!baseline.empty()) b = run({baseline}, dir);
        c = run(copyArgs, dir);
      } else {
        c = run(copyArgs, dir);
        if (!baseline.empty()) b = run({baseline}, dir);
        t = run({tool}, dir);
      }
      if (round < 0) continue;
      copySeries[l].add(c, c);
      toolSeries[l].add(t, c);
      if (!baseline.empty()) {
        baseSeries[l].add(b, c);
        overBase[l].push_back(t.seconds / b.seconds);
        cpuOverBase[l].push_back(t.cpu() / b.cpu());
      }
    }
  }
  printTable("The tool, each run over the safe copy of its round:", lists, toolSeries, copySeries,
             boundMiB);
  if (!baseline.empty()) {
    printTable("The baseline tool, over the same copies:", lists, baseSeries, copySeries, boundMiB);
    std::printf(
        "\nThe tool over the baseline, same round: median (quartiles, extremes)\n\n"
        "| list | wall time | CPU time |\n|---:|---|---|\n");
    for (size_t l = 0; l < lists.size(); ++l) {
      std::printf("| %s | %s | %s |\n", lists[l].c_str(), spread(overBase[l]).c_str(),
                  spread(cpuOverBase[l]).c_str());
    }
  }
  // What the list's length costs: the longest list's wall time over the shortest's, same round.
  if (lists.size() > 1) {
    std::vector<double> longOverShort;
    for (int r = 0; r < runs; ++r)
      longOverShort.push_back(toolSeries.back().wall[r] / toolSeries.front().wall[r]);
    std::printf("\nThe tool with the %s-ID list over the %s-ID list, wall time, same round: %s\n",
                lists.back().c_str(), lists.front().c_str(), spread(longOverShort).c_str());
  }
  return 0;
}
