// ContentDigest: a 64-bit digest of a file's bytes, taken as the bytes go by.
//
// The commit takes the digest of each file it writes while the pass writes it, and its record
// keeps it, so that a later run can tell the file by its bytes: after a remount, FAT and exFAT on
// Linux give every file a new identity, and only what the disk holds still tells one file from
// another. It must cost next to nothing beside the pass, which writes the whole data file through
// it. The digest is XXH3's 64-bit hash with no seed, from xxHash 0.8 (compiled in from its single
// header): its output has been frozen since 0.8.0, and a digest that a journal holds must read
// the same in every later version.
//
// It is no protection against a file made to look like another, only against a mistake.

#ifndef STATICS_CLEAN_COMMIT_CONTENT_DIGEST_H_
#define STATICS_CLEAN_COMMIT_CONTENT_DIGEST_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "util/env.h"

namespace statics_clean {

class ContentDigest {
 public:
  ContentDigest();
  // Adds the n bytes at p after those added before, however they are cut into pieces.
  void add(const char* p, size_t n);
  // The digest of all the bytes added so far.
  uint64_t value() const;

 private:
  // XXH3's streaming state, kept here rather than allocated, so that a digest costs no
  // allocation; content_digest.cc checks that it fits.
  static constexpr size_t kStateBytes = 576;
  alignas(64) unsigned char state_[kStateBytes];
};

// A file being written whose bytes are added to *digest as they are appended.
// REQUIRES: digest outlives the file.
std::unique_ptr<WritableFile> digestingFile(std::unique_ptr<WritableFile> file,
                                            ContentDigest* digest);

// Reads the file at path, of size bytes, and sets *digest to the digest of its bytes: of all of
// them, or, with ends, of the first and the last ends bytes, one after the other (of all of them
// when it has no more than twice ends). An error if it cannot be read, or ends before its size (a
// file cut short since it was looked at).
Status digestOfFile(Env* env, const std::string& path, uint64_t size, uint64_t ends,
                    uint64_t* digest);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_COMMIT_CONTENT_DIGEST_H_
