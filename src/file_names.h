// The names of the tool's files, and the one place that knows them.
//
// Every file lies in the folder the tool works in, under a fixed name:
//   todelete.txt           the IDs of the items to delete                       read
//   staidx0.mul            the index                                            read
//   statics0.mul           the data file                                        read
//   staidx0_n.mul          the new index                                        written
//   statics0_n.mul         the new data file                                    written
//   staidx0_n.mul.tmp      the new index while it is written                    written
//   statics0_n.mul.tmp     the new data file while it is written                written
//   statics0_n.bak         the earlier data file while the new pair replaces it moved
//   statics0_n.mul.bak     the same, as version 1.1.0 named it                 moved
//   statics-clean.journal  what a run under way has done to the pair            written
//   statics-clean.lock     held while a run works in the folder                 written
// Each new file bears its input's name with "_n" before the extension. No rename the tool makes
// gives a file a longer name than it had (the temporaries lose their ".tmp"; the earlier data
// file and its backup name have one length): on FAT and exFAT such a rename can change the file
// index by which the journal knows a file.

#ifndef STATICS_CLEAN_FILE_NAMES_H_
#define STATICS_CLEAN_FILE_NAMES_H_

#include <string>

namespace statics_clean {

extern const char kListFileName[];   // "todelete.txt"
extern const char kIndexFileName[];  // "staidx0.mul"
extern const char kDataFileName[];   // "statics0.mul"

// The paths of all the files of one folder, as the user names them: in the folder "." (or an
// empty one) a file is named alone, so that messages name it as the user knows it.
struct FileNames {
  explicit FileNames(const std::string& folder);

  std::string folder;      // where the files live ("." for the current folder)
  std::string list;        // "todelete.txt"
  std::string index;       // "staidx0.mul"
  std::string data;        // "statics0.mul"
  std::string newIndex;    // "staidx0_n.mul"
  std::string newData;     // "statics0_n.mul"
  std::string tempIndex;   // "staidx0_n.mul.tmp"
  std::string tempData;    // "statics0_n.mul.tmp"
  std::string dataBackup;  // "statics0_n.bak"
  // "statics0_n.mul.bak": where a journal of version 1.1.0 left the earlier data file.
  std::string legacyDataBackup;
  std::string journal;  // "statics-clean.journal"
  std::string lock;     // "statics-clean.lock"
};

// Joins a folder and a file name, as FileNames does.
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_FILE_NAMES_H_
