// XXH3's update built for AVX2: the digest's own (content_digest.cc) takes it on a processor that
// has AVX2, where it takes 32 bytes at a time to SSE2's 16, and gives the same digest. Only this
// file is compiled with -mavx2, and it holds nothing but XXH3's own inline functions, so that no
// AVX2 instruction reaches code that runs on every processor.

#include <cstddef>

#define XXH_INLINE_ALL
#include "xxhash.h"

namespace statics_clean {

void addWithAvx2(void* state, const char* data, size_t n) {
  XXH3_64bits_update(static_cast<XXH3_state_t*>(state), data, n);
}

}  // namespace statics_clean
