#include "run_folder.h"

#include <filesystem>

namespace statics_clean {

namespace {

// The folder of the file path, in the grammar of the platform's paths ("C:\maps\x" lies in
// "C:\maps" on Windows; "a\b" in "." on POSIX, where a backslash is part of a name).
std::string folderOf(const std::string& path) {
  const std::string folder = std::filesystem::u8path(path).parent_path().u8string();
  return folder.empty() ? "." : folder;
}

// True when a and b are one folder, however each is named: by its identity, which a link or
// another spelling of the name does not change. One that cannot be looked at is taken for
// another.
bool sameFolder(Env* env, const std::string& a, const std::string& b) {
  FileInfo infoA, infoB;
  return env->linkedFileInfo(a, &infoA).ok() && env->linkedFileInfo(b, &infoB).ok() &&
         sameIdentity(infoA, infoB);
}

}  // namespace

Status findMapFiles(Env* env, const FileNames& names) {
  FileInfo info;
  Status index = env->fileInfo(names.index, &info);
  if (index.code() != Status::kNotFound) return Status::OK();
  if (env->fileInfo(names.data, &info).code() != Status::kNotFound) return Status::OK();
  return index;
}

Status chooseRunFolder(Env* env, const std::string* named, RunFolder* folder) {
  *folder = RunFolder();
  if (named != nullptr) {
    FileInfo info;
    Status s = env->linkedFileInfo(*named, &info);
    if (!s.ok()) return s;
    const std::string path = info.kind == FileKind::kDirectory ? *named : folderOf(*named);
    if (!sameFolder(env, path, ".")) {
      folder->path = path;
      folder->said = "working in " + env->fullPath(path);
    }
    return Status::OK();
  }
  if (findMapFiles(env, FileNames(".")).ok()) return Status::OK();
  const std::string program = env->programFolder();
  if (program.empty() || sameFolder(env, program, ".") ||
      !findMapFiles(env, FileNames(program)).ok()) {
    return Status::OK();
  }
  folder->path = program;
  folder->said = "no map files in " + env->fullPath(".") + "; working in the program's folder, " +
                 env->fullPath(program);
  return Status::OK();
}

}  // namespace statics_clean
