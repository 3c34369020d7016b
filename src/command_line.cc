/*
 * Reads the program's arguments into a CommandLine and holds the texts that answer help, version
 * and usage errors. readCommandLine scans the arguments once, in order: a help or version request
 * returns at once, and so does an unknown option, as a usage error. Every other argument is
 * collected as a path, and only at the end is one path kept or a second one reported. After "--"
 * no argument is matched as an option, so even "-h" becomes a path.
 */
#include "command_line.h"

#include "diagnostics.h"

namespace statics_clean {

const char kUsage[] =
    "Usage: statics-clean [FOLDER | FILE]\n"
    "Removes the items listed in todelete.txt from a map's pair of files,\n"
    "staidx0.mul and statics0.mul, which it only reads, and writes the cleaned\n"
    "pair beside them: staidx0_n.mul and statics0_n.mul.\n"
    "\n"
    "Where it works:\n"
    "  statics-clean          in the folder it is started in, or in the\n"
    "                         program's own folder when only that holds the map\n"
    "  statics-clean FOLDER   in FOLDER\n"
    "  statics-clean FILE     in the folder of FILE (todelete.txt, say)\n"
    "\n"
    "Options:\n"
    "  -h, --help, /?         show this help\n"
    "  -V, --version          show the version\n"
    "\n"
    "A run shows its progress and how many items it deleted, then waits for a\n"
    "key. The user's guide: README.txt beside statics-clean.exe on Windows,\n"
    "the manual page statics-clean(1) on Linux.\n";

std::string versionText() {
  return std::string(kProgramName) + " " + STATICS_CLEAN_VERSION +
         "\n"
         "Copyright (c) 2026 the statics-clean developers.\n"
         "statics-clean is free software under the MIT licence, with no warranty.\n";
}

std::string usageError(const std::string& problem) {
  return problem + "; try '" + kProgramName + " --help'";
}

CommandLine readCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  // Pointers into args, which outlives them; only the first two are ever read.
  std::vector<const std::string*> paths;
  bool options = true;  // until "--"
  for (const std::string& arg : args) {
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "--help" || arg == "-h" || arg == "/?")) {
      line.request = CommandLine::Request::kHelp;
      return line;
    } else if (options && (arg == "--version" || arg == "-V")) {
      line.request = CommandLine::Request::kVersion;
      return line;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      line.request = CommandLine::Request::kUsageError;
      line.argument = arg;
      line.problem = "unknown option";
      return line;
    } else {
      paths.push_back(&arg);
    }
  }
  // Told once every argument is read, so that a request for help after them is answered instead.
  if (paths.size() > 1) {
    line.request = CommandLine::Request::kUsageError;
    // The second path is the one reported: for "a b c", the argument is "b".
    line.argument = *paths[1];
    line.problem = "more than one folder or file named";
  } else if (paths.size() == 1) {
    line.named = true;
    line.path = *paths[0];
  }
  return line;
}

}  // namespace statics_clean
