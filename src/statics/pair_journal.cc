#include "statics/pair_journal.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace statics_clean {

const char kJournalHeader[] = "statics-clean journal 1\n";

namespace {

const char kCommitWord[] = "commit ";
const char kCrcWord[] = " crc=";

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

std::string encodeFile(const FileInfo& f) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%" PRIu64 ":%" PRIu64 ":%" PRIu64, f.volume, f.fileId, f.size);
  return buf;
}

// Parses "V:I:S" at *p, then advances *p past it.
bool parseFile(const char** p, FileInfo* f) {
  uint64_t* fields[3] = {&f->volume, &f->fileId, &f->size};
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && *(*p)++ != ':') return false;
    if (**p < '0' || **p > '9') return false;
    uint64_t v = 0;
    for (; **p >= '0' && **p <= '9'; ++*p) {
      const uint64_t digit = static_cast<uint64_t>(**p - '0');
      if (v > (UINT64_MAX - digit) / 10) return false;
      v = v * 10 + digit;
    }
    *fields[i] = v;
  }
  return true;
}

bool skipWord(const char** p, const char* word) {
  const size_t n = std::strlen(word);
  if (std::strncmp(*p, word, n) != 0) return false;
  *p += n;
  return true;
}

// Parses the body of a commit line: everything before " crc=".
bool parseCommitBody(const std::string& body, CommitRecord* record) {
  const char* p = body.c_str();
  if (!skipWord(&p, kCommitWord) || !skipWord(&p, "data ") || !parseFile(&p, &record->newData) ||
      !skipWord(&p, " index ") || !parseFile(&p, &record->newIndex) || !skipWord(&p, " earlier ")) {
    return false;
  }
  if (skipWord(&p, "none")) {
    record->hadEarlierData = false;
  } else {
    if (!parseFile(&p, &record->earlierData)) return false;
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
  contents->committed = false;
  const size_t headerSize = std::strlen(kJournalHeader);
  if (bytes.size() > kJournalMaxBytes) return false;
  if (bytes.size() <= headerSize) {
    // The first line, or what a power cut left of it: a part of it, or on some file systems
    // zeros where its bytes had not reached the disk.
    return bytes.compare(0, bytes.size(), kJournalHeader, bytes.size()) == 0 ||
           bytes.find_first_not_of('\0') == std::string::npos;
  }
  if (bytes.compare(0, headerSize, kJournalHeader) != 0) return false;
  const std::string rest = bytes.substr(headerSize);
  const size_t end = rest.find('\n');
  if (end == std::string::npos) {
    // A commit record cut short: it was not synced, so no rename was made after it.
    return true;
  }
  if (end + 1 != rest.size()) return false;
  const std::string line = rest.substr(0, end);
  const size_t crcAt = line.rfind(kCrcWord);
  if (crcAt == std::string::npos) return false;
  const std::string body = line.substr(0, crcAt);
  if (line.compare(crcAt + std::strlen(kCrcWord), std::string::npos, crcText(body)) != 0)
    return false;
  if (!parseCommitBody(body, &contents->record)) return false;
  contents->committed = true;
  return true;
}

}  // namespace statics_clean
