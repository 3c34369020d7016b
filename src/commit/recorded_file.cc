/*
 * Builds the journal's records of files the commit moves and proves a file found later against
 * such a record: size first, then either the version-1 volume and file ID or a digest read again
 * the way it was taken, all of it for a written file and only its ends for a moved one.
 */
#include "commit/recorded_file.h"

#include "commit/content_digest.h"

namespace statics_clean {

RecordedFile recordWritten(uint64_t size, uint64_t digest) {
  RecordedFile r;
  r.size = size;
  r.digest = digest;
  r.wholeDigest = true;
  return r;
}

Status recordMoved(Env* env, const std::string& path, uint64_t size, RecordedFile* recorded) {
  *recorded = RecordedFile();
  recorded->size = size;
  return digestOfFile(env, path, size, kSampledBytes, &recorded->digest);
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
  uint64_t digest = 0;
  // A sample size of 0 reads the whole file, matching recordWritten's wholeDigest.
  Status s =
      digestOfFile(env, path, recorded.size, recorded.wholeDigest ? 0 : kSampledBytes, &digest);
  if (!s.ok()) return s;
  *same = digest == recorded.digest;
  return Status::OK();
}

}  // namespace statics_clean
