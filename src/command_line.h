// The command line: what its arguments ask of the program, and the words that answer a request
// for help or for the version, or an argument not understood.
//
//   statics-clean                   a run, in the folder run_folder.h chooses
//   statics-clean FOLDER            a run in FOLDER
//   statics-clean FILE              a run in the folder of FILE: the list, or a map file dropped
//                                   onto the program on Windows
//   statics-clean --help | -h | /?  the usage (kUsage), on standard output
//   statics-clean --version | -V    the version (versionText()), on standard output
//
// The arguments are read in order, as GNU programs read theirs: options and the folder or file in
// any order, and "--" ends the options, so that every argument after it is a folder or a file.
// The first request for help or for the version is answered, whatever else the line holds, and
// ends the program with status 0, touching nothing and waiting for no key. Before such a request,
// an argument that starts with "-" and is no option is a usage error; so is a second folder or
// file where no request comes. A usage error is one line on standard error, worded by
// usageError(), and kUsageErrorStatus, with nothing touched; the program waits for its key as
// after a run (main.cc says why).
//
// The arguments are text in UTF-8 (on Windows, converted from the UTF-16 the system passes), as
// the Env's paths are, so that a folder named in any script reaches the Env as it is.

#ifndef STATICS_CLEAN_COMMAND_LINE_H_
#define STATICS_CLEAN_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace statics_clean {

struct CommandLine {
  enum class Request { kRun, kHelp, kVersion, kUsageError };
  Request request = Request::kRun;
  // kRun: whether a folder or a file was named, and its path as given.
  bool named = false;
  std::string path;
  // kUsageError: the argument not understood, and what is wrong with it.
  std::string argument;
  std::string problem;
};

// args: the arguments after the program's own name.
CommandLine readCommandLine(const std::vector<std::string>& args);

// The exit status of a usage error, as GNU programs give it.
constexpr int kUsageErrorStatus = 2;

// What a usage error says after its argument: the problem, then where to read how the tool is
// used.
std::string usageError(const std::string& problem);

// The answer to --help: what the tool does, its files, the forms above and where the guide is,
// within 74 columns.
extern const char kUsage[];

// The answer to --version: "statics-clean VERSION", the project's version, then the copyright
// and the licence.
std::string versionText();

}  // namespace statics_clean

#endif  // STATICS_CLEAN_COMMAND_LINE_H_
