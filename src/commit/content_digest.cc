#include "commit/content_digest.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "util/coding.h"

namespace statics_clean {

namespace {

// Constants with their bits spread evenly: the lanes' start, the keys they take each stripe with,
// and the multipliers of the end.
constexpr uint64_t kStart[4] = {0x243F6A8885A308D3u, 0x13198A2E03707344u, 0xA4093822299F31D0u,
                                0x082EFA98EC4E6C89u};
constexpr uint64_t kKey[4] = {0x452821E638D01377u, 0xBE5466CF34E90C6Cu, 0xC0AC29B7C97C50DDu,
                              0x3F84D5B5B5470917u};
constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87u;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Fu;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9u;

// The 128-bit product of a and b, folded to 64 bits.
inline uint64_t fold(uint64_t a, uint64_t b) {
#ifdef __SIZEOF_INT128__
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(p) ^ static_cast<uint64_t>(p >> 64);
#else
  const uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32, bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
  const uint64_t low = aLow * bLow, mid1 = aLow * bHigh, mid2 = aHigh * bLow;
  const uint64_t mid = (low >> 32) + (mid1 & 0xFFFFFFFFu) + (mid2 & 0xFFFFFFFFu);
  const uint64_t high = aHigh * bHigh + (mid1 >> 32) + (mid2 >> 32) + (mid >> 32);
  return ((mid << 32) | (low & 0xFFFFFFFFu)) ^ high;
#endif
}

// Takes the stripes of 64 bytes at p into the lanes.
void addStripes(uint64_t lanes[4], const unsigned char* p, size_t stripes) {
  // The lanes in registers for the whole run of stripes: most of a file goes through here.
  uint64_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
  for (; stripes > 0; --stripes, p += 64) {
    a = fold(decodeFixed64(p) ^ a, decodeFixed64(p + 8) ^ kKey[0]);
    b = fold(decodeFixed64(p + 16) ^ b, decodeFixed64(p + 24) ^ kKey[1]);
    c = fold(decodeFixed64(p + 32) ^ c, decodeFixed64(p + 40) ^ kKey[2]);
    d = fold(decodeFixed64(p + 48) ^ d, decodeFixed64(p + 56) ^ kKey[3]);
  }
  lanes[0] = a;
  lanes[1] = b;
  lanes[2] = c;
  lanes[3] = d;
}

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
  Status sync() override { return file_->sync(); }
  Status close() override { return file_->close(); }

 private:
  std::unique_ptr<WritableFile> file_;
  ContentDigest* digest_;
};

}  // namespace

ContentDigest::ContentDigest() {
  for (int i = 0; i < 4; ++i) lanes_[i] = kStart[i];
}

void ContentDigest::add(const char* data, size_t n) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  total_ += n;
  if (pendingBytes_ > 0) {
    const size_t take = n < kStripe - pendingBytes_ ? n : kStripe - pendingBytes_;
    std::memcpy(pending_ + pendingBytes_, p, take);
    pendingBytes_ += take;
    p += take;
    n -= take;
    if (pendingBytes_ < kStripe) return;
    addStripes(lanes_, pending_, 1);
    pendingBytes_ = 0;
  }
  addStripes(lanes_, p, n / kStripe);
  p += n / kStripe * kStripe;
  n %= kStripe;
  std::memcpy(pending_, p, n);
  pendingBytes_ = n;
}

uint64_t ContentDigest::value() const {
  uint64_t lanes[4] = {lanes_[0], lanes_[1], lanes_[2], lanes_[3]};
  if (pendingBytes_ > 0) {
    unsigned char last[kStripe] = {};
    std::memcpy(last, pending_, pendingBytes_);
    addStripes(lanes, last, 1);
  }
  uint64_t h = fold(total_ ^ kPrime1, kPrime2);
  for (uint64_t lane : lanes) h = fold(h ^ lane, kPrime1);
  // Every bit of the end spread over the whole digest.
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

Status digestOfFile(Env* env, const std::string& path, uint64_t size, uint64_t ends,
                    uint64_t* digest) {
  std::unique_ptr<ReadableFile> file;
  Status s = env->openReadable(path, &file);
  if (!s.ok()) return s;
  ContentDigest d;
  std::vector<char> chunk(1 << 20);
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
