// RecordedFile: what the journal's commit record says of a file the commit moves, and the one
// rule by which a later run proves that the file under a name is that file.
//
// A file is the recorded one when it has the recorded size and modification time, and, for a
// file the run wrote (the new data file and the new index), the recorded digest of its bytes:
// all of which a rename, a power cut after the file was synced, and a remount keep. Its identity
// (device and inode) is not part of the proof: Linux makes up the inode numbers of FAT and exFAT
// files each time it loads them (after a remount, or once memory pressure has let them go), and a
// disk mounted again may get another device number. The modification time is compared to the 2
// seconds FAT keeps, so that a file system that shows finer times until it writes them out does
// not make a file look changed. What this lets through is a file with the same bytes and time as
// the tool's (a copy that kept its time): taking it for the tool's moves nothing of the user's
// that differs from what the tool wrote or moved aside.
//
// Version 1.1.0 recorded a file by its identity and size, and proved it by both; such a record is
// still read and proved so (RecordedFile::byIdentity).

#ifndef STATICS_CLEAN_COMMIT_RECORDED_FILE_H_
#define STATICS_CLEAN_COMMIT_RECORDED_FILE_H_

#include <cstdint>
#include <string>

#include "util/env.h"
#include "util/status.h"

namespace statics_clean {

struct RecordedFile {
  uint64_t size = 0;
  int64_t modified = 0;  // nanoseconds since 1970, as FileInfo::modified
  bool hasDigest = false;
  uint64_t digest = 0;  // when hasDigest: the digest of its bytes (ContentDigest)
  // A record of version 1.1.0: the file's volume and file ID instead of its time and digest.
  bool byIdentity = false;
  uint64_t volume = 0;
  uint64_t fileId = 0;
};

// The record of a file the run wrote, whose bytes have the given digest.
RecordedFile recordWritten(const FileInfo& info, uint64_t digest);
// The record of a file the run moves but did not write (the earlier data file).
RecordedFile recordMoved(const FileInfo& info);

// Sets *same to whether the file under path, which fileInfo saw as seen, is the recorded one.
// Reads the file for its digest only when its size and time match. An error means it could not
// be read.
Status isRecordedFile(Env* env, const std::string& path, const FileInfo& seen,
                      const RecordedFile& recorded, bool* same);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_COMMIT_RECORDED_FILE_H_
