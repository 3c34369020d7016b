// The folder a run works in, chosen before the run creates anything.
//
// The map folder is a folder that holds the map: staidx0.mul or statics0.mul is there, or
// something under one of their names, or a look that fails (findMapFiles). The run works in it,
// takes its lock and writes its pair there, and says, in its own words, what is wrong with the
// pair it finds. A folder that holds neither gets nothing of the tool's: not its lock, nor any
// other file (tool.h says what the run does there).
//
// The run's folder is, in this order:
//   - the folder the command line names, or the folder of the file it names (a drop onto the
//     program on Windows): the user said which, and the run works there, map folder or not;
//   - the working folder, when it is the map folder;
//   - the folder of the program's own file (Env::programFolder), when that is the map folder: a
//     program started "as administrator" on Windows works in C:\Windows\System32, not in the
//     folder it was double-clicked in;
//   - else the working folder, which then holds no map: the run ends saying so, and where it
//     looked.
// A run that works in another folder than the working one says so in the first line it writes on
// standard error, naming the folder in full; its messages then name the files as a run started in
// that folder does, by their names alone.

#ifndef STATICS_CLEAN_RUN_FOLDER_H_
#define STATICS_CLEAN_RUN_FOLDER_H_

#include <string>

#include "file_names.h"
#include "util/env.h"
#include "util/status.h"

namespace statics_clean {

// OK when names.folder is the map folder; else the index's kNotFound, which says that the map is
// not there.
Status findMapFiles(Env* env, const FileNames& names);

struct RunFolder {
  std::string path = ".";  // the folder, as given, or "." for the working folder
  // When path is not the working folder: what the run says first, where it works and why.
  std::string said;
};

// Chooses the run's folder, from the folder or file named on the command line (named, or null).
// An error is the failure to look at what was named: a usage error, nothing touched.
Status chooseRunFolder(Env* env, const std::string* named, RunFolder* folder);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_RUN_FOLDER_H_
