#include "file_names.h"

namespace statics_clean {

const char kListFileName[] = "todelete.txt";
const char kIndexFileName[] = "staidx0.mul";
const char kDataFileName[] = "statics0.mul";

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  if (folder.back() == '/' || folder.back() == '\\') return folder + name;
  return folder + "/" + name;
}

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

}  // namespace statics_clean
