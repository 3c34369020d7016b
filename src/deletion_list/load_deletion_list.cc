#include "deletion_list/load_deletion_list.h"

#include <cstddef>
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

// Reads the line text is at into facts, by layout, to its end.
void readLine(ListText* text, ListLexer* lexer, const Layout& layout, LineFacts* facts) {
  std::vector<Number> more = std::move(facts->more);
  more.clear();
  *facts = LineFacts();
  facts->more = std::move(more);
  facts->line = text->lineNumber();
  lexer->startLine();
  readLineFacts(lexer, layout, facts);
  facts->nul = text->lineHoldsNul();
}

Status readList(Env* env, ReadableFile* file, const std::string& path, DeletionList* list,
                Reporter* reporter) {
  ListText text(env, file);
  ListLexer lexer(&text);
  LineFacts facts;

  // The first reading: the layout's evidence, from every line.
  LayoutEvidence evidence;
  Layout unknown;
  unknown.idField = -1;
  while (text.nextLine()) {
    readLine(&text, &lexer, unknown, &facts);
    if (text.failed()) return text.status();  // and the line may be cut short
    evidence.add(text.lineNumber(), facts);
  }
  if (text.failed()) return text.status();
  const Layout layout = evidence.layout();

  // The second: each line by the layout.
  Status s = text.rewind();
  if (!s.ok()) return s;
  const std::string said = layoutWords(layout);
  if (!said.empty()) reporter->warning(path, said);
  size_t kindCount = 0;
  const LineKind* kinds = lineKinds(&kindCount);
  std::vector<CappedWarnings> capped(kindCount, CappedWarnings(reporter));
  std::vector<std::pair<uint16_t, int32_t>> ids;
  uint64_t utf16Said = 0;
  while (text.nextLine()) {
    readLine(&text, &lexer, layout, &facts);
    if (text.failed()) return text.status();
    const uint64_t number = text.lineNumber();
    const size_t k = kindOf(facts, layout);
    const LineKind& kind = kinds[k];
    idsOf(facts, kind.yield, &ids);
    for (size_t i = 0; i < ids.size(); ++i) {
      list->append(ids[i].first, number, ids[i].second, facts.range && i > 0);
    }
    if (kind.words != nullptr) {
      if (kind.warns) list->warnedOf(number);
      if (capped[k].next()) {
        reporter->warning(atLine(path, number), kind.words(facts, layout, text.quote()));
      }
    }
    if (text.utf16FromLine() != 0 && utf16Said == 0) {
      utf16Said = text.utf16FromLine();
      reporter->warning(atLine(path, utf16Said),
                        "from this line on, the list is read as UTF-16 text, which a program"
                        " added to it");
    }
  }
  if (text.failed()) return text.status();
  if (const uint64_t line = text.lineOfCtrlZBeforeText()) {
    list->warnedOf(line);
    reporter->warning(
        atLine(path, line),
        "the list ends at a Ctrl-Z character on this line; what follows it is not read");
  }
  for (size_t k = 0; k < kindCount; ++k) {
    if (kinds[k].rest != nullptr) capped[k].reportRest(path, kinds[k].rest);
  }
  return Status::OK();
}

}  // namespace

Status loadDeletionList(Env* env, const std::string& path, DeletionList* list, Reporter* reporter) {
  std::unique_ptr<ReadableFile> file;
  Status s = env->openReadable(path, &file);
  if (!s.ok()) return s;
  try {
    return readList(env, file.get(), path, list, reporter);
  } catch (const std::bad_alloc&) {
    return Status(Status::kOutOfMemory, path, "not enough memory to hold the list");
  }
}

}  // namespace statics_clean
