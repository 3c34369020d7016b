#include "commit/content_digest.h"

#include <algorithm>
#include <vector>

#define XXH_INLINE_ALL
#include "xxhash.h"

namespace statics_clean {

#ifdef STATICS_CLEAN_XXH3_AVX2
// XXH3's update built for AVX2 (content_digest_avx2.cc), where the build has it.
void addWithAvx2(void* state, const char* data, size_t n);
#endif

namespace {

class DigestingFile : public WritableFile {
 public:
  DigestingFile(std::unique_ptr<WritableFile> file, ContentDigest* digest)
      : file_(std::move(file)), digest_(digest) {}
  // The bytes are added before they are written, while the cache still holds them; a write that
  // fails fails the run, and its digest is never used.
  Status append(const char* data, size_t n) override {
    digest_->add(data, n);
    return file_->append(data, n);
  }
  Status reserve(uint64_t bytes) override { return file_->reserve(bytes); }
  Status sync() override { return file_->sync(); }
  Status close() override { return file_->close(); }

 private:
  std::unique_ptr<WritableFile> file_;
  ContentDigest* digest_;
};

// The state in a ContentDigest's bytes.
XXH3_state_t* stateOf(unsigned char* bytes) { return reinterpret_cast<XXH3_state_t*>(bytes); }
const XXH3_state_t* stateOf(const unsigned char* bytes) {
  return reinterpret_cast<const XXH3_state_t*>(bytes);
}

}  // namespace

ContentDigest::ContentDigest() {
  // XXH3's state fits in the bytes kept for it.
  static_assert(sizeof(XXH3_state_t) <= sizeof(state_) &&
                alignof(XXH3_state_t) <= alignof(ContentDigest));
  XXH3_64bits_reset(stateOf(state_));
}

void ContentDigest::add(const char* data, size_t n) {
#ifdef STATICS_CLEAN_XXH3_AVX2
  static const bool hasAvx2 = __builtin_cpu_supports("avx2");
  if (hasAvx2) return addWithAvx2(state_, data, n);
#endif
  XXH3_64bits_update(stateOf(state_), data, n);
}

uint64_t ContentDigest::value() const { return XXH3_64bits_digest(stateOf(state_)); }

std::unique_ptr<WritableFile> digestingFile(std::unique_ptr<WritableFile> file,
                                            ContentDigest* digest) {
  return std::unique_ptr<WritableFile>(new DigestingFile(std::move(file), digest));
}

Status digestOfFile(Env* env, const std::string& path, uint64_t size, uint64_t ends,
                    uint64_t* digest) {
  std::unique_ptr<ReadableFile> file;
  Status s = env->openReadable(path, &file);
  if (!s.ok()) return s;
  ContentDigest d;
  // Reads of 64 KiB: the ends of a moved file take one each, and so small a buffer costs the run
  // only a few of the page faults that a fresh one costs when it is first written.
  std::vector<char> chunk(64 << 10);
  // The stretches read: the whole file, or its two ends.
  const bool sampled = ends > 0 && size > 2 * ends;
  const uint64_t stretches[2][2] = {{0, sampled ? ends : size}, {size - ends, size}};
  for (int i = 0; i < (sampled ? 2 : 1); ++i) {
    uint64_t at = stretches[i][0];
    const uint64_t end = stretches[i][1];
    if (i > 0) s = file->seek(at);
    // A read that gives less than asked for is read on from where it stopped, as the pass reads
    // its data file: only one that gives nothing is the file's end.
    while (s.ok() && at < end) {
      const size_t wanted = static_cast<size_t>(std::min<uint64_t>(chunk.size(), end - at));
      size_t got = 0;
      s = file->read(chunk.data(), wanted, &got);
      if (s.ok() && got == 0) {
        return Status(Status::kIoError, path,
                      "the file ends at byte " + std::to_string(at) + ", before its size of " +
                          std::to_string(size) + " bytes");
      }
      d.add(chunk.data(), got);
      at += got;
    }
    if (!s.ok()) return s;
  }
  *digest = d.value();
  return Status::OK();
}

}  // namespace statics_clean
