// RecordedFile: what the journal's commit record says of a file the commit moves, and the one
// rule by which a later run proves that the file under a name is that file.
//
// A file is the recorded one when it has the recorded size, and its bytes the recorded digest
// (ContentDigest): of all of them, for a file the run wrote (the new data file and the new index,
// whose digests the run took as it wrote them); of its ends, the first and the last
// kSampledBytes, for the file the run moved aside without reading it (the earlier data file),
// which reading whole would cost as much again as the pass's own output. Bytes are what a rename,
// a power cut after the file was synced, and a remount all keep. Neither the file's identity
// (device and inode) nor its time are part of the proof: Linux makes up the inode numbers of FAT
// and exFAT files each time it loads them (after a remount, or once memory pressure has let them
// go), a disk mounted again may get another device number, and some FAT drivers give a file the
// time of its rename. What this lets through is a file with the same bytes as the tool's (or, for
// the earlier data file, the same size and ends): taking it for the tool's moves nothing of the
// user's that differs from what the tool wrote or moved aside, but for the middle of a file the
// user put under the backup's name that is the earlier data file at both its ends.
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

// How much of each end of a moved file its digest takes: a file of up to twice this is taken
// whole.
constexpr uint64_t kSampledBytes = 64 * 1024;

struct RecordedFile {
  uint64_t size = 0;
  uint64_t digest = 0;
  bool wholeDigest = false;  // the digest of all its bytes, else of its ends
  // A record of version 1.1.0: the file's volume and file ID instead of a digest.
  bool byIdentity = false;
  uint64_t volume = 0;
  uint64_t fileId = 0;
};

// The record of a file the run wrote, of size bytes whose digest is digest.
RecordedFile recordWritten(uint64_t size, uint64_t digest);
// Reads the ends of the file at path, of size bytes, and sets *recorded to its record, as of a
// file the run moves but did not write. An error means it could not be read.
Status recordMoved(Env* env, const std::string& path, uint64_t size, RecordedFile* recorded);

// Sets *same to whether the file under path, which fileInfo saw as seen, is the recorded one.
// Reads it only when its size matches. An error means it could not be read.
Status isRecordedFile(Env* env, const std::string& path, const FileInfo& seen,
                      const RecordedFile& recorded, bool* same);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_COMMIT_RECORDED_FILE_H_
