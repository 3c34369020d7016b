/*
 * Derives every path the tool uses from one folder plus a fixed name, and tags each path with a
 * role bit so that inRoles can return the paths of any set of roles.
 */
#include "file_names.h"

namespace statics_clean {

const char kListFileName[] = "todelete.txt";
const char kIndexFileName[] = "staidx0.mul";
const char kDataFileName[] = "statics0.mul";

std::string joinPath(const std::string& folder, const std::string& name) {
  // An empty folder or "." yields the bare name, so joinPath(".", "todelete.txt") is
  // "todelete.txt".
  if (folder.empty() || folder == ".") return name;
  if (folder.back() == '/' || folder.back() == '\\') return folder + name;
  return folder + "/" + name;
}

// tempIndex, tempData and legacyDataBackup are built from newIndex and newData, which works
// because those members are declared, and so initialized, before them.
FileNames::FileNames(const std::string& folder)
    : folder(folder.empty() ? "." : folder),
      list(joinPath(folder, kListFileName)),
      index(joinPath(folder, kIndexFileName)),
      data(joinPath(folder, kDataFileName)),
      newIndex(joinPath(folder, "staidx0_n.mul")),
      newData(joinPath(folder, "statics0_n.mul")),
      tempIndex(newIndex + ".tmp"),
      tempData(newData + ".tmp"),
      dataBackup(joinPath(folder, "statics0_n.bak")),
      legacyDataBackup(newData + ".bak"),
      journal(joinPath(folder, "statics-clean.journal")),
      lock(joinPath(folder, "statics-clean.lock")) {}

std::vector<const std::string*> FileNames::inRoles(unsigned roles) const {
  const struct {
    const std::string* path;
    FileRole role;
  } kTable[] = {
      {&list, kList},          {&index, kInput},       {&data, kInput},
      {&newIndex, kOutput},    {&newData, kOutput},    {&tempIndex, kTemporary},
      {&tempData, kTemporary}, {&dataBackup, kBackup}, {&legacyDataBackup, kBackup},
      {&journal, kJournal},    {&lock, kLock},
  };
  std::vector<const std::string*> paths;
  for (const auto& named : kTable) {
    // Any shared bit selects a path: roles kInput | kOutput gives index, data, newIndex and
    // newData, in that order.
    if ((roles & named.role) != 0) paths.push_back(named.path);
  }
  return paths;
}

}  // namespace statics_clean
