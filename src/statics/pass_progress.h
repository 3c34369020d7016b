// PassProgress: where the cleaning pass tells how far it has got (the console, in the tool).

#ifndef STATICS_CLEAN_STATICS_PASS_PROGRESS_H_
#define STATICS_CLEAN_STATICS_PASS_PROGRESS_H_

#include <cstdint>

namespace statics_clean {

// Called on the pass's thread, in this order; none of these may fail the pass.
class PassProgress {
 public:
  virtual ~PassProgress() = default;
  // The block of entry `entry` of `entryCount` is about to be read.
  virtual void atEntry(uint64_t entry, uint64_t entryCount) = 0;
  // Every entry is done.
  virtual void entriesDone() = 0;
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_STATICS_PASS_PROGRESS_H_
