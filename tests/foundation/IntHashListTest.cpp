/*
 * Checks a hash list from byte strings to integers, both through its lookups and through its
 * internal arrays, so the tests depend on its growth steps and chain order. An element of Entries
 * plays two parts: its Head starts the chain of the bucket with that index, while its Next links
 * the key stored at that index.
 */
#include "foundation/IntHashList.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/PJWHash.h"

namespace int_hash_list_test {  // own scope: other files of the unity batch use the same helper names

namespace {

TByteString B(std::string_view S) { return TByteString::FromString(S); }

}  // namespace

TEST(IntHashList, NeverUsedGivesTheDefault) {
  TIntHashList H;
  EXPECT_EQ(H.GetValue(B("x"), -7), -7);
  EXPECT_EQ(H.GetValue(TByteString(), 3), 3);
  EXPECT_EQ(H.BucketCount, 0);
}

TEST(IntHashList, GrowsFromSixteenToThirtyTwoKeepingEveryKey) {
  TIntHashList H;
  for (int I = 0; I < 16; ++I) H.SetValue(B("key" + std::to_string(I)), I * 10);
  EXPECT_EQ(H.BucketCount, 16);
  EXPECT_EQ(H.Used, 16);
  // The 17th key finds all 16 entries taken, so the table doubles. Buckets are picked with
  // BucketCount - 1 as mask, so the older keys must still be found under the new mask.
  H.SetValue(B("key16"), 160);
  EXPECT_EQ(H.BucketCount, 32);
  EXPECT_EQ(H.Entries.size(), 32u);
  EXPECT_EQ(H.Used, 17);
  for (int I = 0; I < 17; ++I) EXPECT_EQ(H.GetValue(B("key" + std::to_string(I)), -1), I * 10) << I;
  EXPECT_EQ(H.GetValue(B("key17"), -1), -1);
  H.SetValue(B("key3"), 33);  // replaces, adds nothing
  EXPECT_EQ(H.GetValue(B("key3"), -1), 33);
  EXPECT_EQ(H.Used, 17);
  H.Clear();
  EXPECT_EQ(H.BucketCount, 0);
  EXPECT_EQ(H.GetValue(B("key3"), -1), -1);
}

TEST(IntHashList, CollidingKeysShareAChainNewestFirst) {
  // Leading zero bytes leave the PJW hash unchanged.
  const TByteString Keys[] = {B("a"), B(std::string("\0a", 2)), B(std::string("\0\0a", 3))};
  for (const TByteString& K : Keys) EXPECT_EQ(PJWHash(K), 0x61u);
  TIntHashList H;
  for (int I = 0; I < 3; ++I) H.SetValue(Keys[I], I + 1);
  for (int I = 0; I < 3; ++I) EXPECT_EQ(H.GetValue(Keys[I], 0), I + 1);
  EXPECT_EQ(H.GetValue(B(std::string("\0\0\0a", 4)), 0), 0);
  // The bucket's chain: 2, 1, 0.
  const TIntHashEntry& Bucket = H.Entries[0x61 & (H.BucketCount - 1)];
  // 0x61 & 15 is 1, so the chain starts at Entries[1]. Head counts from one (3 means entry 2),
  // while Next holds plain indexes and ends with -1.
  EXPECT_EQ(Bucket.Head - 1, 2);
  EXPECT_EQ(H.Entries[2].Next, 1);
  EXPECT_EQ(H.Entries[1].Next, 0);
  EXPECT_EQ(H.Entries[0].Next, -1);
}
}  // namespace int_hash_list_test
