#include "commit/pair_journal.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace statics_clean {

const char kJournalHeader[] = "statics-clean journal 2\n";
const char kJournalHeaderV1[] = "statics-clean journal 1\n";

namespace {

const char kCommitWord[] = "commit ";
const char kCrcWord[] = " crc=";

// The shapes of a whole commit line without its line end, one for each version and each form of
// "earlier": '#' stands for a decimal number of 1 to 20 digits, '$' for the 16 hexadecimal digits
// of a digest and '%' for the 8 of the CRC. What a power cut leaves of a record must be the
// beginning of one of them.
const char* const kRecordShapes[2][2] = {
    {"commit data #:#:# index #:#:# earlier #:#:# crc=%",
     "commit data #:#:# index #:#:# earlier none crc=%"},
    {"commit data #:$ index #:$ earlier #:$ crc=%", "commit data #:$ index #:$ earlier none crc=%"},
};

bool isDecimal(char c) { return c >= '0' && c <= '9'; }
bool isLowerHex(char c) { return isDecimal(c) || (c >= 'a' && c <= 'f'); }

// True when text is the beginning (or the whole) of a line of the given shape.
bool beginsShape(const char* shape, const std::string& text) {
  size_t i = 0;
  for (const char* p = shape; *p != '\0'; ++p) {
    if (i == text.size()) return true;
    size_t min = 1, max = 20;
    bool (*fits)(char) = isDecimal;
    if (*p == '$') {
      min = max = 16;
      fits = isLowerHex;
    } else if (*p == '%') {
      min = max = 8;
      fits = isLowerHex;
    } else if (*p != '#') {
      if (text[i++] != *p) return false;
      continue;
    }
    size_t n = 0;
    while (i < text.size() && n < max && fits(text[i])) ++i, ++n;
    if (i == text.size()) return true;
    if (n < min) return false;
  }
  return i == text.size();
}

// text without the zeros at its end: where a file's last bytes had not reached the disk, a power
// cut can leave zeros in their place.
std::string withoutTrailingZeros(const std::string& text) {
  const size_t end = text.find_last_not_of('\0');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// CRC-32 (the polynomial of zlib and PNG), bit by bit: the journal is a few dozen bytes.
uint32_t crc32(const char* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<unsigned char>(p[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The CRC-32 of a commit line's body, as it stands after "crc=".
std::string crcText(const std::string& body) {
  char text[16];
  std::snprintf(text, sizeof text, "%08" PRIx32, crc32(body.data(), body.size()));
  return text;
}

// "S:D": a file's size and digest.
std::string encodeFile(const RecordedFile& f) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%" PRIu64 ":%016" PRIx64, f.size, f.digest);
  return buf;
}

// Parses a decimal number of up to 64 bits at *p, and advances *p past it.
bool parseDecimal(const char** p, uint64_t* value) {
  if (!isDecimal(**p)) return false;
  uint64_t v = 0;
  for (; isDecimal(**p); ++*p) {
    const uint64_t digit = static_cast<uint64_t>(**p - '0');
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *value = v;
  return true;
}

// Parses 16 lowercase hexadecimal digits at *p into *value, and advances *p past them.
bool parseDigest(const char** p, uint64_t* value) {
  uint64_t v = 0;
  for (int i = 0; i < 16; ++i, ++*p) {
    const char c = **p;
    if (!isLowerHex(c)) return false;
    v = v << 4 | static_cast<uint64_t>(isDecimal(c) ? c - '0' : c - 'a' + 10);
  }
  *value = v;
  return true;
}

// Parses a file as the given version writes it at *p, then advances *p past it: "S:D", whose
// digest is of all its bytes for a file the run wrote and of its ends for one it moved; "V:I:S"
// in version 1.
bool parseFile(const char** p, int version, bool written, RecordedFile* f) {
  *f = RecordedFile();
  if (version == 1) {
    f->byIdentity = true;
    return parseDecimal(p, &f->volume) && *(*p)++ == ':' && parseDecimal(p, &f->fileId) &&
           *(*p)++ == ':' && parseDecimal(p, &f->size);
  }
  f->wholeDigest = written;
  return parseDecimal(p, &f->size) && *(*p)++ == ':' && parseDigest(p, &f->digest);
}

bool skipWord(const char** p, const char* word) {
  const size_t n = std::strlen(word);
  if (std::strncmp(*p, word, n) != 0) return false;
  *p += n;
  return true;
}

// Parses the body of a commit line: everything before " crc=".
bool parseCommitBody(const std::string& body, int version, CommitRecord* record) {
  const char* p = body.c_str();
  if (!skipWord(&p, kCommitWord) || !skipWord(&p, "data ") ||
      !parseFile(&p, version, true, &record->newData) || !skipWord(&p, " index ") ||
      !parseFile(&p, version, true, &record->newIndex) || !skipWord(&p, " earlier ")) {
    return false;
  }
  if (skipWord(&p, "none")) {
    record->hadEarlierData = false;
  } else {
    if (!parseFile(&p, version, false, &record->earlierData)) return false;
    record->hadEarlierData = true;
  }
  return *p == '\0';
}

}  // namespace

std::string encodeCommitRecord(const CommitRecord& record) {
  std::string body = std::string(kCommitWord) + "data " + encodeFile(record.newData) + " index " +
                     encodeFile(record.newIndex) + " earlier " +
                     (record.hadEarlierData ? encodeFile(record.earlierData) : "none");
  return body + kCrcWord + crcText(body) + "\n";
}

bool parseJournal(const std::string& bytes, JournalContents* contents) {
  *contents = JournalContents();
  if (bytes.size() > kJournalMaxBytes) return false;
  const size_t headerSize = std::strlen(kJournalHeader);
  if (bytes.compare(0, headerSize, kJournalHeader) == 0) {
    contents->version = 2;
  } else if (bytes.compare(0, headerSize, kJournalHeaderV1) == 0) {
    contents->version = 1;
  } else {
    // The first line torn: a part of it, or zeros where its bytes had not reached the disk.
    // The two versions' first lines differ only in their last two characters.
    const std::string kept = withoutTrailingZeros(bytes);
    if (bytes.size() > headerSize) return false;
    contents->holds = JournalHolds::kNoHeader;
    return kept.compare(0, std::string::npos, kJournalHeader, kept.size()) == 0 ||
           kept.compare(0, std::string::npos, kJournalHeaderV1, kept.size()) == 0;
  }
  contents->holds = JournalHolds::kHeader;
  const std::string rest = bytes.substr(headerSize);
  const size_t end = rest.find('\n');
  if (end == std::string::npos) {
    // A commit record cut short, or not begun: it was not durable, so no rename was made after
    // it. What is there must be what a run writes.
    const std::string kept = withoutTrailingZeros(rest);
    for (const char* shape : kRecordShapes[contents->version - 1]) {
      if (beginsShape(shape, kept)) return true;
    }
    return false;
  }
  if (end + 1 != rest.size()) return false;
  const std::string line = rest.substr(0, end);
  const size_t crcAt = line.rfind(kCrcWord);
  if (crcAt == std::string::npos) return false;
  const std::string body = line.substr(0, crcAt);
  if (line.compare(crcAt + std::strlen(kCrcWord), std::string::npos, crcText(body)) != 0)
    return false;
  if (!parseCommitBody(body, contents->version, &contents->record)) return false;
  contents->holds = JournalHolds::kRecord;
  return true;
}

}  // namespace statics_clean
