#include "commit/recorded_file.h"

#include "commit/content_digest.h"

namespace statics_clean {

namespace {

// The 2-second step of FAT's times, which every file system the tool meets keeps at least.
constexpr int64_t kTimeStep = 2000000000;

int64_t timeStep(int64_t nanoseconds) {
  const int64_t step = nanoseconds / kTimeStep;
  return nanoseconds % kTimeStep < 0 ? step - 1 : step;  // down, before 1970 too
}

}  // namespace

RecordedFile recordWritten(const FileInfo& info, uint64_t digest) {
  RecordedFile r = recordMoved(info);
  r.hasDigest = true;
  r.digest = digest;
  return r;
}

RecordedFile recordMoved(const FileInfo& info) {
  RecordedFile r;
  r.size = info.size;
  r.modified = info.modified;
  return r;
}

Status isRecordedFile(Env* env, const std::string& path, const FileInfo& seen,
                      const RecordedFile& recorded, bool* same) {
  *same = false;
  if (seen.size != recorded.size) return Status::OK();
  if (recorded.byIdentity) {
    *same =
        seen.volume == recorded.volume && seen.fileIdHigh == 0 && seen.fileId == recorded.fileId;
    return Status::OK();
  }
  if (timeStep(seen.modified) != timeStep(recorded.modified)) return Status::OK();
  if (!recorded.hasDigest) {
    *same = true;
    return Status::OK();
  }
  uint64_t digest = 0;
  Status s = digestOfFile(env, path, recorded.size, &digest);
  if (!s.ok()) return s;
  *same = digest == recorded.digest;
  return Status::OK();
}

}  // namespace statics_clean
