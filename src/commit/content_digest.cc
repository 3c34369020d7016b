#include "commit/content_digest.h"

#include <cstring>
#include <vector>

#include "util/coding.h"

namespace statics_clean {

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87u;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Fu;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9u;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63u;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5u;

inline uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

inline uint64_t round(uint64_t lane, uint64_t word) {
  return rotl(lane + word * kPrime2, 31) * kPrime1;
}

inline uint64_t merge(uint64_t h, uint64_t lane) {
  return (h ^ round(0, lane)) * kPrime1 + kPrime4;
}

inline uint64_t word64(const unsigned char* p) {
  return uint64_t{decodeFixed32(p)} | uint64_t{decodeFixed32(p + 4)} << 32;
}

class DigestingFile : public WritableFile {
 public:
  DigestingFile(std::unique_ptr<WritableFile> file, ContentDigest* digest)
      : file_(std::move(file)), digest_(digest) {}
  Status append(const char* data, size_t n) override {
    Status s = file_->append(data, n);
    if (s.ok()) digest_->add(data, n);
    return s;
  }
  Status sync() override { return file_->sync(); }
  Status close() override { return file_->close(); }

 private:
  std::unique_ptr<WritableFile> file_;
  ContentDigest* digest_;
};

}  // namespace

void ContentDigest::addStripe(const unsigned char* p) {
  for (int i = 0; i < 4; ++i) lanes_[i] = round(lanes_[i], word64(p + 8 * i));
}

void ContentDigest::add(const char* data, size_t n) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  total_ += n;
  if (pendingBytes_ > 0) {
    const size_t take = n < 32 - pendingBytes_ ? n : 32 - pendingBytes_;
    std::memcpy(pending_ + pendingBytes_, p, take);
    pendingBytes_ += take;
    p += take;
    n -= take;
    if (pendingBytes_ < 32) return;
    addStripe(pending_);
    pendingBytes_ = 0;
  }
  for (; n >= 32; p += 32, n -= 32) addStripe(p);
  std::memcpy(pending_, p, n);
  pendingBytes_ = n;
}

uint64_t ContentDigest::value() const {
  uint64_t h;
  if (total_ >= 32) {
    h = rotl(lanes_[0], 1) + rotl(lanes_[1], 7) + rotl(lanes_[2], 12) + rotl(lanes_[3], 18);
    for (uint64_t lane : lanes_) h = merge(h, lane);
  } else {
    h = kPrime5;
  }
  h += total_;
  const unsigned char* p = pending_;
  size_t n = pendingBytes_;
  for (; n >= 8; p += 8, n -= 8) h = rotl(h ^ round(0, word64(p)), 27) * kPrime1 + kPrime4;
  if (n >= 4) {
    h = rotl(h ^ (uint64_t{decodeFixed32(p)} * kPrime1), 23) * kPrime2 + kPrime3;
    p += 4;
    n -= 4;
  }
  for (; n > 0; ++p, --n) h = rotl(h ^ (*p * kPrime5), 11) * kPrime1;
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  h ^= h >> 32;
  return h;
}

std::unique_ptr<WritableFile> digestingFile(std::unique_ptr<WritableFile> file,
                                            ContentDigest* digest) {
  return std::unique_ptr<WritableFile>(new DigestingFile(std::move(file), digest));
}

Status digestOfFile(Env* env, const std::string& path, uint64_t expectedSize, uint64_t* digest) {
  std::unique_ptr<ReadableFile> file;
  Status s = env->openReadable(path, &file);
  if (!s.ok()) return s;
  ContentDigest d;
  std::vector<char> chunk(1 << 20);
  uint64_t total = 0;
  for (;;) {
    size_t got = 0;
    s = file->read(chunk.data(), chunk.size(), &got);
    if (!s.ok()) return s;
    d.add(chunk.data(), got);
    total += got;
    if (got < chunk.size()) break;
  }
  if (total < expectedSize) {
    return Status(Status::kIoError, path,
                  "the file ends at byte " + std::to_string(total) + ", before its size of " +
                      std::to_string(expectedSize) + " bytes");
  }
  *digest = d.value();
  return Status::OK();
}

}  // namespace statics_clean
