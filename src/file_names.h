// The names of the tool's files, and the one place that says which names are the tool's and what
// it does with the file under each.
//
// Every file lies in the folder the tool works in, under a fixed name, in one role:
//   todelete.txt           the IDs of the items to delete                       kList
//   staidx0.mul            the index                                            kInput
//   statics0.mul           the data file                                        kInput
//   staidx0_n.mul          the new index                                        kOutput
//   statics0_n.mul         the new data file                                    kOutput
//   staidx0_n.mul.tmp      the new index while it is written                    kTemporary
//   statics0_n.mul.tmp     the new data file while it is written                kTemporary
//   statics0_n.bak         the earlier data file while the new pair replaces it kBackup
//   statics0_n.mul.bak     the same, as version 1.1.0 named it                 kBackup
//   statics-clean.journal  what a run under way has done to the pair            kJournal
//   statics-clean.lock     held while a run works in the folder                 kLock
// The list and the inputs are only read. Outputs are replaced, temporaries written and renamed,
// backups moved and removed, and the journal written and removed, each only by the commit of the
// pair and its recovery (src/commit/), and only when that can show the file under the name is the
// tool's own. Each new file bears its input's name with "_n" before the extension.

#ifndef STATICS_CLEAN_FILE_NAMES_H_
#define STATICS_CLEAN_FILE_NAMES_H_

#include <string>
#include <vector>

namespace statics_clean {

extern const char kListFileName[];   // "todelete.txt"
extern const char kIndexFileName[];  // "staidx0.mul"
extern const char kDataFileName[];   // "statics0.mul"

// What the tool does with the file under a name (the table above). A set of roles is an or of
// them.
enum FileRole : unsigned {
  kList = 1,
  kInput = 2,
  kOutput = 4,
  kTemporary = 8,
  kBackup = 16,
  kJournal = 32,
  kLock = 64,
};

// The paths of all the files of one folder, as the user names them: in the folder "." (or an
// empty one) a file is named alone, so that messages name it as the user knows it.
struct FileNames {
  explicit FileNames(const std::string& folder);

  // The paths of the names in the given roles, in the order of the table above.
  std::vector<const std::string*> inRoles(unsigned roles) const;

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
