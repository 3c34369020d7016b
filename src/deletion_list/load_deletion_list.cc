#include "deletion_list/load_deletion_list.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "deletion_list/list_lexer.h"
#include "deletion_list/list_reading.h"
#include "deletion_list/list_text.h"

namespace statics_clean {
namespace {

// Makes facts those of no line yet, keeping what they hold for more IDs.
void clear(LineFacts* facts) {
  std::vector<Number> more = std::move(facts->more);
  more.clear();
  *facts = LineFacts();
  facts->more = std::move(more);
}

// Reads the line text is at, after ListLexer::startLine, into facts by layout, to its end.
void readLine(ListText* text, ListLexer* lexer, const Layout& layout, LineFacts* facts) {
  clear(facts);
  facts->line = text->lineNumber();
  readLineFacts(lexer, layout, facts);
  facts->nul = text->lineHoldsNul();
}

// The kinds of plain lines, by their ID's form, each found once: a plain line's facts are the
// same for every ID of one form (LayoutEvidence::formOf) but the ID's value, which no row tests.
class PlainKinds {
 public:
  size_t kindOf(const Number& id, const Layout& layout) {
    uint8_t& kind = kinds_[LayoutEvidence::formOf(id)];
    if (kind == 0) {
      LineFacts facts;
      plainLineFacts(id, 0, layout, &facts);
      kind = static_cast<uint8_t>(1 + statics_clean::kindOf(facts, layout));
    }
    return kind - 1u;
  }

 private:
  uint8_t kinds_[LayoutEvidence::kForms] = {};  // by form: 1 + the row, or 0 while none is known
};

// What the second reading says, in the order of the lines. What is said of a group of IDs after
// the list's first is said at its heading, with the number of its IDs, which its last line
// tells: so what is said of its lines is held until then. That is at most CappedWarnings::kShown
// lines of each kind.
class Said : public Reporter {
 public:
  Said(Reporter* reporter, DeletionList* list) : reporter_(reporter), list_(list) {}

  void warning(const std::string& file, const std::string& what) override {
    if (holding_) {
      held_.push_back({file, what});
    } else {
      reporter_->warning(file, what);
    }
  }
  // A line warned of (DeletionList::warnedOf).
  void warnedOf(uint64_t line) {
    if (holding_) {
      heldLines_.push_back(line);
    } else {
      list_->warnedOf(line);
    }
  }
  void hold() { holding_ = true; }
  // Says what was held, after the heading's line is warned of (warned) and its words, where
  // there are any.
  void release(bool warned, uint64_t line, const std::string& file, const std::string& what) {
    holding_ = false;
    if (warned) list_->warnedOf(line);
    if (!what.empty()) reporter_->warning(file, what);
    for (uint64_t held : heldLines_) list_->warnedOf(held);
    for (const auto& held : held_) reporter_->warning(held.first, held.second);
    heldLines_.clear();
    held_.clear();
  }

 private:
  Reporter* reporter_;
  DeletionList* list_;
  bool holding_ = false;
  std::vector<std::pair<std::string, std::string>> held_;
  std::vector<uint64_t> heldLines_;
};

// Reads the text from where it is to its end into the evidence of the list's layout, each line
// by unknown (a Layout that is not learnt), and sets *layout to what the evidence shows.
Status learnLayout(ListText* text, ListLexer* lexer, const Layout& unknown, LineFacts* facts,
                   Layout* layout) {
  LayoutEvidence evidence;
  Number id;
  while (text->nextLine()) {
    lexer->startLine();
    if (lexer->plainLine(&id)) {
      evidence.addPlain(text->lineNumber(), id);
      continue;
    }
    readLine(text, lexer, unknown, facts);
    if (text->failed()) return text->status();  // and the line may be cut short
    evidence.add(text->lineNumber(), *facts);
  }
  if (text->failed()) return text->status();
  *layout = evidence.layout();
  return Status::OK();
}

Status readList(Env* env, ReadableFile* file, const std::string& path, DeletionList* list,
                Reporter* reporter) {
  ListText text(env, file);
  ListLexer lexer(&text);
  LineFacts facts;

  // The first reading: the layout's evidence, from every line. Where it shows that a list's
  // lines begin with directives ("#define"), not comments, it is read once more so.
  Layout unknown;
  unknown.learnt = false;
  unknown.idField = -1;
  Layout layout;
  Status s = learnLayout(&text, &lexer, unknown, &facts, &layout);
  if (!s.ok()) return s;
  if (layout.directives) {
    unknown.directives = true;
    s = text.rewind();
    if (!s.ok()) return s;
    lexer.reset();
    s = learnLayout(&text, &lexer, unknown, &facts, &layout);
    if (!s.ok()) return s;
    layout.directives = true;
  }
  Number id;
  const uint64_t unclosedLine = lexer.openCommentLine();
  const std::string unclosedMark = lexer.openCommentMark();

  // The second: each line by the layout.
  s = text.rewind();
  if (!s.ok()) return s;
  lexer.reset(layout.notation == Notation::kDollar && layout.notationKept);
  Said said(reporter, list);
  const std::string words = layoutWords(layout);
  if (!words.empty()) said.warning(path, words);
  size_t kindCount = 0;
  const LineKind* kinds = lineKinds(&kindCount);
  std::vector<CappedWarnings> capped(kindCount, CappedWarnings(&said));
  CappedWarnings groups(&said);
  std::vector<std::pair<uint16_t, int32_t>> ids;
  uint64_t utf16Said = 0, idsRead = 0;
  // The group of IDs open after the list's first: its heading's line, quote and IDs so far.
  uint64_t groupLine = 0, groupIds = 0;
  bool groupNamed = true;  // the group's heading is said (nothing else was, of its line)
  std::string groupQuote;
  auto endGroup = [&] {
    if (groupLine == 0) return;
    const bool shown = groupIds > 0 && groupNamed && groups.next();
    said.release(groupIds > 0, groupLine, atLine(path, groupLine),
                 shown ? groupWords(groupQuote, groupIds) : "");
    groupLine = 0;
  };
  PlainKinds plainKinds;
  auto utf16 = [&] {
    if (text.utf16FromLine() != 0 && utf16Said == 0) {
      utf16Said = text.utf16FromLine();
      said.warning(atLine(path, utf16Said),
                   "from this line on, the list is read as UTF-16 text, which a program"
                   " added to it");
    }
  };
  while (text.nextLine()) {
    const uint64_t number = text.lineNumber();
    lexer.startLine();
    size_t k = 0;
    if (lexer.plainLine(&id)) {
      k = plainKinds.kindOf(id, layout);
      if (kinds[k].words == nullptr && kinds[k].yield == Yield::kId &&
          number != layout.decimalLine) {  // as most lines are
        const std::pair<uint16_t, int32_t> read = plainId(id, layout);
        list->append(read.first, number, read.second);
        ++idsRead;
        ++groupIds;
        utf16();
        continue;
      }
      clear(&facts);
      plainLineFacts(id, number, layout, &facts);
    } else {
      readLine(&text, &lexer, layout, &facts);
      if (text.failed()) return text.status();
      k = kindOf(facts, layout);
    }
    // One thing is said of a line: a comment that does not end, or else what heads a group of
    // IDs, is said in place of what its kind says.
    bool saidOfLine = false;
    if (number == unclosedLine) {
      said.warnedOf(number);
      said.warning(atLine(path, number), "\"" + unclosedMark +
                                             "\" begins a comment that does not end; nothing "
                                             "after it is read");
      saidOfLine = true;
    }
    if (facts.headsGroup()) {
      endGroup();
      if (idsRead > 0) {
        groupLine = number;
        groupIds = 0;
        groupNamed = !saidOfLine;
        groupQuote = text.quote();
        said.hold();
        saidOfLine = true;
      }
    }
    const LineKind& kind = kinds[k];
    idsOf(facts, kind.yield, layout, &ids);
    for (size_t i = 0; i < ids.size(); ++i) {
      list->append(ids[i].first, number, ids[i].second, facts.range && i > 0);
    }
    idsRead += ids.size();
    groupIds += ids.size();
    if (kind.words != nullptr) {
      if (kind.warns) said.warnedOf(number);
      if (!saidOfLine && capped[k].next()) {
        said.warning(atLine(path, number), kind.words(facts, layout, text.quote()));
        saidOfLine = true;
      }
    }
    if (number == layout.decimalLine && layout.decimal) {  // of the list, at the line that shows it
      said.warning(saidOfLine ? path : atLine(path, number), decimalWords(layout));
    }
    utf16();
  }
  if (text.failed()) return text.status();
  endGroup();
  for (size_t k = 0; k < kindCount; ++k) {
    if (kinds[k].rest != nullptr) capped[k].reportRest(path, kinds[k].rest);
  }
  groups.reportRest(path, "more groups of IDs after the first, whose IDs are read too");
  return Status::OK();
}

}  // namespace

Status loadDeletionList(Env* env, const std::string& path, DeletionList* list, Reporter* reporter) {
  std::unique_ptr<ReadableFile> file;
  // Its editor may have it open for writing, as the user looks at it beside the run.
  Status s = env->openReadable(path, Writers::kAllowed, &file);
  if (!s.ok()) return s;
  try {
    return readList(env, file.get(), path, list, reporter);
  } catch (const std::bad_alloc&) {
    return Status(Status::kOutOfMemory, path, "not enough memory to hold the list");
  }
}

}  // namespace statics_clean
