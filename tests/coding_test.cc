// The byte order of the static files, whatever the host's.

#include <gtest/gtest.h>

#include <cstring>

#include "statics/static_format.h"
#include "util/coding.h"

namespace statics_clean {
namespace {

// Each value is written least significant byte first, so 0x12345678 becomes 78 56 34 12, and
// decoding those bytes must give the value back.
TEST(Coding, FixedWidthValuesAreLittleEndianBytes) {
  unsigned char b[4];
  encodeFixed32(b, 0x12345678);
  EXPECT_EQ(b[0], 0x78);
  EXPECT_EQ(b[1], 0x56);
  EXPECT_EQ(b[2], 0x34);
  EXPECT_EQ(b[3], 0x12);
  EXPECT_EQ(decodeFixed32(b), 0x12345678u);
  encodeFixed16(b, 0xBEEF);
  EXPECT_EQ(b[0], 0xEF);
  EXPECT_EQ(b[1], 0xBE);
  EXPECT_EQ(decodeFixed16(b), 0xBEEF);
}

TEST(Coding, IndexEntriesRoundTripThroughTheirBytesAndARecordIsReadForItsItemId) {
  // Three little-endian fields: FF FF FF FF gives offset -1, 0E 00 00 00 gives length 14, and 01
  // 02 03 04 gives spare 0x04030201.
  const unsigned char bytes[12] = {0xFF, 0xFF, 0xFF, 0xFF, 0x0E, 0, 0, 0, 1, 2, 3, 4};
  StaticIndexEntry e = decodeIndexEntry(bytes);
  EXPECT_EQ(e.offset, -1);
  EXPECT_EQ(e.length, 14u);
  EXPECT_EQ(e.spare, 0x04030201u);
  unsigned char again[12];
  // Re-encoding the decoded entry must restore every byte, the all-ones offset included.
  encodeIndexEntry(again, e);
  EXPECT_EQ(std::memcmp(bytes, again, 12), 0);

  // The item ID is the record's first two bytes, little-endian (34 12 gives 0x1234); the five
  // bytes after them do not enter it.
  const unsigned char rec[7] = {0x34, 0x12, 9, 8, 7, 6, 5};
  EXPECT_EQ(recordItemId(rec), 0x1234);
}

}  // namespace
}  // namespace statics_clean
