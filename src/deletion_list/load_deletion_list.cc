#include "deletion_list/load_deletion_list.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "deletion_list/list_parser.h"

namespace statics_clean {

namespace {

constexpr uint32_t kCtrlZ = 0x1A;
constexpr size_t kChunkSize = 64 * 1024;

// kUtf8 and kAnsi are 8-bit texts, told apart as isUtf8 says.
enum class Encoding { kUtf8, kAnsi, kUtf16Le, kUtf16Be };

// A Ctrl-Z character, where the text of a list ends, as old editors saved it: the line it
// stands on, and whether text follows it, as in a list joined from two files. What may follow
// it and is no text: blanks, line ends, NULs and more Ctrl-Z characters (a file padded out).
struct CtrlZ {
  bool found = false;
  uint64_t line = 0;
  bool textAfter = false;
};

bool isPadding(uint32_t ch) {
  return ch == ' ' || ch == '\t' || ch == '\v' || ch == '\f' || ch == '\r' || ch == '\n' ||
         ch == 0 || ch == kCtrlZ;
}

// Feeds the characters of one chunk to the parser, up to a Ctrl-Z; after it, only looks for text.
// Returns false when the rest of the file need not be read: text was found after a Ctrl-Z.
// pendingByte carries the first byte of a UTF-16 code unit that the chunk's end split.
bool feedChunk(Encoding encoding, const unsigned char* p, size_t n, int* pendingByte,
               ListParser* parser, CtrlZ* ctrlZ) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t ch;
    if (encoding == Encoding::kUtf8 || encoding == Encoding::kAnsi) {
      ch = p[i];
    } else if (*pendingByte < 0) {
      *pendingByte = p[i];
      continue;
    } else {
      uint32_t first = static_cast<uint32_t>(*pendingByte);
      ch = encoding == Encoding::kUtf16Le ? (first | (uint32_t{p[i]} << 8)) : ((first << 8) | p[i]);
      *pendingByte = -1;
    }
    if (ctrlZ->found) {
      if (isPadding(ch)) continue;
      ctrlZ->textAfter = true;
      return false;
    }
    if (ch == kCtrlZ) {
      ctrlZ->found = true;
      ctrlZ->line = parser->lineNumber();
      continue;
    }
    parser->feed(ch);
  }
  return true;
}

// The order of a UTF-16 text saved without a byte-order mark (as some editors and scripts save
// it), told by its NUL bytes; kUtf8 for any other text (see isUtf8). p holds the first n bytes of
// the file, wholeFile when that is all of it.
//
// A list is lines of hexadecimal digits: in UTF-16 most of its characters are ASCII, each a code
// unit whose high byte is NUL, and its line ends are such units too. The text is taken to be in
// an order when, read in it, it has an ASCII character other than a line end, and a line end or
// nothing but ASCII characters; and when no high byte is a CR or LF, which an 8-bit text whose
// lines were split between two code units would show. A text without a NUL byte is never UTF-16,
// nor one of an odd length. Both orders cannot pass: a line end in one is a high byte that is a
// CR or LF in the other, and an ASCII code unit in one is not in the other. So the few NULs of a
// damaged 8-bit list leave it read byte by byte, where the lines holding them are reported.
Encoding unmarkedEncoding(const unsigned char* p, size_t n, bool wholeFile) {
  if (n < 2 || (wholeFile && n % 2 != 0)) return Encoding::kUtf8;
  for (Encoding order : {Encoding::kUtf16Le, Encoding::kUtf16Be}) {
    const size_t highAt = order == Encoding::kUtf16Le ? 1 : 0;
    bool lineEnd = false;
    bool text = false;
    bool allAscii = true;
    bool splitLineEnd = false;
    for (size_t i = 0; i + 1 < n && !splitLineEnd; i += 2) {
      const unsigned char high = p[i + highAt];
      const unsigned char low = p[i + 1 - highAt];
      splitLineEnd = high == '\n' || high == '\r';
      if (high != 0 || low == 0 || low >= 0x80) {
        allAscii = false;
      } else if (low == '\n' || low == '\r') {
        lineEnd = true;
      } else {
        text = true;
      }
    }
    if (!splitLineEnd && text && (lineEnd || allAscii)) return order;
  }
  return Encoding::kUtf8;
}

// True when the n bytes at p are well-formed UTF-8 (plain ASCII is), a sequence that the end of p
// cuts short counting as well-formed unless p is the whole file. An 8-bit list that is not is
// taken as "ANSI" text, as Windows editors save it: read as UTF-8, its dashes and quotes after an
// accented letter would be taken for the end of a UTF-8 sequence.
bool isUtf8(const unsigned char* p, size_t n, bool wholeFile) {
  size_t i = 0;
  while (i < n) {
    const unsigned char lead = p[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the byte after the lead
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    if (length == 0) return false;
    for (size_t k = 1; k < length; ++k) {
      if (i + k == n) return !wholeFile;
      const unsigned char next = p[i + k];
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

Status readList(ReadableFile* file, const std::string& path, DeletionList* list,
                Reporter* reporter) {
  std::vector<char> chunk(kChunkSize);
  size_t got = 0;
  Status s = file->read(chunk.data(), chunk.size(), &got);
  if (!s.ok()) return s;

  const unsigned char* p = reinterpret_cast<const unsigned char*>(chunk.data());
  Encoding encoding = Encoding::kUtf8;
  size_t start = 0;
  const bool wholeFile = got < chunk.size();
  if (got >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    start = 3;
  } else if (got >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    encoding = Encoding::kUtf16Le;
    start = 2;
  } else if (got >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
    encoding = Encoding::kUtf16Be;
    start = 2;
  } else {
    encoding = unmarkedEncoding(p, got, wholeFile);
    if (encoding == Encoding::kUtf8 && !isUtf8(p, got, wholeFile)) encoding = Encoding::kAnsi;
  }

  // Each kind of warning is capped on its own, and each names its line, in the order of the lines.
  CappedWarnings ignored(reporter);
  CappedWarnings fromWords(reporter);
  CappedWarnings moreIds(reporter);
  ListParser parser(
      encoding == Encoding::kUtf8   ? ListParser::Text::kUtf8
      : encoding == Encoding::kAnsi ? ListParser::Text::kAnsi
                                    : ListParser::Text::kUtf16,
      [list](uint16_t id, uint64_t line) { list->append(id, line); },
      [&](uint64_t line, uint16_t id, ListParser::ReadInPart why, const std::string& text) {
        const bool fromWord = why == ListParser::ReadInPart::kFromWord;
        if (!(fromWord ? fromWords : moreIds).next()) return;
        char item[8];
        std::snprintf(item, sizeof item, "0x%04X", id);
        const std::string what =
            fromWord ? std::string(item) + " is read from a word (\"" + text +
                           "\"); put \"#\" before a line that is not an ID, and write an ID in one "
                           "case, apart from its note"
                     : std::string("only ") + item + " is read from this line (\"" + text +
                           "\"); put each ID on a line of its own, and a note after \"#\"";
        reporter->warning(path + ":" + std::to_string(line), what);
      },
      [&](uint64_t line, const std::string& text) {
        if (!ignored.next()) return;
        reporter->warning(path + ":" + std::to_string(line),
                          "\"" + text + "\" is not an item ID (0 to FFFF); line ignored");
      });

  int pendingByte = -1;
  CtrlZ ctrlZ;
  bool more = feedChunk(encoding, p + start, got - start, &pendingByte, &parser, &ctrlZ);
  while (more && got == chunk.size()) {
    s = file->read(chunk.data(), chunk.size(), &got);
    if (!s.ok() && ctrlZ.found) break;  // the list itself was read whole
    if (!s.ok()) return s;
    more = feedChunk(encoding, p, got, &pendingByte, &parser, &ctrlZ);
  }
  parser.finish();
  if (ctrlZ.textAfter) {
    reporter->warning(path + ":" + std::to_string(ctrlZ.line),
                      "the list ends at a Ctrl-Z character on this line; what follows it is not "
                      "read");
  }

  ignored.reportRest(path, "more lines that are not item IDs ignored");
  fromWords.reportRest(path, "more lines whose ID is read from a word");
  moreIds.reportRest(path, "more lines of which only the first ID is read");
  return Status::OK();
}

}  // namespace

Status loadDeletionList(Env* env, const std::string& path, DeletionList* list, Reporter* reporter) {
  std::unique_ptr<ReadableFile> file;
  Status s = env->openReadable(path, &file);
  if (!s.ok()) return s;
  try {
    return readList(file.get(), path, list, reporter);
  } catch (const std::bad_alloc&) {
    return Status(Status::kOutOfMemory, path, "not enough memory to hold the list");
  }
}

}  // namespace statics_clean
