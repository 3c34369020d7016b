// What the tool says of a file under one of its names that it will not move or remove, or cannot,
// and of one it leaves behind: the words for these, in one place, for the commit of the pair, its
// recovery and the run lock. Each is the Status a run ends with (or warns with); the driver puts
// "statics-clean: " before it.

#ifndef STATICS_CLEAN_COMMIT_REFUSALS_H_
#define STATICS_CLEAN_COMMIT_REFUSALS_H_

#include <string>

#include "util/env.h"
#include "util/status.h"

namespace statics_clean {

// "a directory", "a symbolic link", ...
const char* describeKind(FileKind kind);

// kForeign: something the tool did not put there, "is a directory, not a file this tool wrote;
// nothing was done (move it away and run again)", or "is not a file this tool wrote; ..." for a
// regular file.
Status notWrittenByTool(const std::string& path, FileKind kind = FileKind::kRegular);

// kForeign: a journal whose record names files other than those beside it.
Status journalMismatch(const std::string& journal);

// kForeign: an input that is a symbolic link to a file under one of the tool's own names, which
// the commit would replace or remove: "is a symbolic link to OUTPUT, which this tool replaces;
// nothing was done (...)".
Status inputLinkedToOutput(const std::string& input, const std::string& output);

// An earlier output that Windows will not let the commit replace: read-only, or held open by
// another program.
Status readOnlyOutput(const std::string& path);
Status heldOutput(const std::string& path);

// A killed run's leftover that recovery must move or remove and cannot, on Windows: read-only
// (copied from a disc or an archive, say) or held open by another program.
Status readOnlyLeftover(const std::string& path);
Status heldLeftover(const std::string& path);

// The journal could not be written (a full disk, a folder the user may not write): the failure,
// with what to do about it. No new pair was written; the earlier pair stands.
Status journalNotWritten(const Status& failure);

// A file the run used on its way, which it could not remove once its work was done: "cannot be
// removed; the next run removes it", with the failure's code.
Status leftBehind(const Status& failure, const std::string& path);

// Why the run lock could not be taken over the file under path (Env::lockFile gave kForeign):
// what stands there, looked at now.
Status lockFileRefusal(Env* env, const std::string& path);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_COMMIT_REFUSALS_H_
