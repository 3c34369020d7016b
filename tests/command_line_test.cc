// What the command line asks, read from its arguments as the executable gets them, and the text
// of the answer to --help.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"

namespace statics_clean {
namespace {

using Request = CommandLine::Request;

TEST(CommandLine, EachFormAsksWhatItSays) {
  struct Case {
    std::vector<std::string> args;
    Request request;
    std::string path;      // kRun: the folder or file named, "" for none
    std::string argument;  // kUsageError: the argument not understood
    std::string problem;
  };
  const std::string unknown = "unknown option";
  const std::string second = "more than one folder or file named";
  const Case cases[] = {
      {{}, Request::kRun, "", "", ""},
      {{"/srv/map"}, Request::kRun, "/srv/map", "", ""},
      {{"C:\\maps\\todelete.txt"}, Request::kRun, "C:\\maps\\todelete.txt", "", ""},
      {{"my maps"}, Request::kRun, "my maps", "", ""},
      {{"-"}, Request::kRun, "-", "", ""},  // no option: a name, as GNU programs take it
      {{"--", "-map"}, Request::kRun, "-map", "", ""},
      {{"--", "--help"}, Request::kRun, "--help", "", ""},
      {{"--help"}, Request::kHelp, "", "", ""},
      {{"-h"}, Request::kHelp, "", "", ""},
      {{"/?"}, Request::kHelp, "", "", ""},
      {{"--version"}, Request::kVersion, "", "", ""},
      {{"-V"}, Request::kVersion, "", "", ""},
      // Help or the version is answered whatever follows it, or whatever folders came before.
      {{"--help", "--bogus", "a", "b"}, Request::kHelp, "", "", ""},
      {{"a", "b", "--version"}, Request::kVersion, "", "", ""},
      {{"-V", "--help"}, Request::kVersion, "", "", ""},
      // The first argument not understood is told.
      {{"--bogus", "--help"}, Request::kUsageError, "", "--bogus", unknown},
      {{"-x"}, Request::kUsageError, "", "-x", unknown},
      {{"-v"}, Request::kUsageError, "", "-v", unknown},
      {{"--Help"}, Request::kUsageError, "", "--Help", unknown},
      {{"--help=all"}, Request::kUsageError, "", "--help=all", unknown},
      {{"map", "-hV"}, Request::kUsageError, "", "-hV", unknown},
      {{"a", "b"}, Request::kUsageError, "", "b", second},
      {{"a", "", "c"}, Request::kUsageError, "", "", second},
      {{"--", "a", "-b"}, Request::kUsageError, "", "-b", second},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CommandLine line = readCommandLine(c.args);
    EXPECT_EQ(line.request, c.request);
    EXPECT_EQ(line.named, c.request == Request::kRun && !c.path.empty());
    EXPECT_EQ(line.path, c.path);
    EXPECT_EQ(line.argument, c.argument);
    EXPECT_EQ(line.problem, c.problem);
  }
}

TEST(CommandLine, AnEmptyArgumentIsAFolderNamedAsAnyOther) {
  // It names nothing, which the look at it says.
  const CommandLine line = readCommandLine({""});
  EXPECT_EQ(line.request, Request::kRun);
  EXPECT_TRUE(line.named);
  EXPECT_EQ(line.path, "");
}

TEST(CommandLine, TheUsageFitsAConsoleAndNamesEveryForm) {
  // 74 columns: the guide shows it in a block indented by 6, within its 80.
  std::istringstream usage(kUsage);
  int lines = 0;
  for (std::string line; std::getline(usage, line); ++lines) {
    EXPECT_LE(line.size(), 74u) << line;
    EXPECT_EQ(line.find('\t'), std::string::npos) << line;
  }
  EXPECT_LE(lines, 24);  // one screen of a console
  for (const char* form : {"statics-clean FOLDER", "statics-clean FILE", "--help", "-h", "/?",
                           "--version", "-V", "todelete.txt", "staidx0_n.mul", "README.txt"}) {
    EXPECT_NE(std::string(kUsage).find(form), std::string::npos) << form;
  }
}

}  // namespace
}  // namespace statics_clean
