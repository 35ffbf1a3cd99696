// The block pool behind a document's lines and a JSON tree's values: what leaves the tree
// outlives it, blocks freed on another thread than the one that made them, and pages that
// fill up while earlier ones are freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/BlockPool.h"
#include "foundation/ByteString.h"
#include "foundation/IniFile.h"
#include "foundation/IniParser.h"
#include "foundation/JSONReader.h"

namespace blockpool_test {

TEST(BlockPool, WhatLeavesADocumentOutlivesIt) {
  std::string Text = "[Main]\r\n";
  for (int I = 0; I < 3000; ++I) Text += "key" + std::to_string(I) + "=value " + std::to_string(I) + "\r\n";
  TByteString Value;
  TRef<TIniItem> Removed;
  TRef<TJSONItem> Member;
  {
    auto Doc = MakeRef<TIniFile>();
    ASSERT_TRUE(LoadIniText(Doc.Get(), TByteString::FromString(Text)));
    TIniSection* Main = Doc->FindSection(u"Main");
    ASSERT_NE(Main, nullptr);
    Value = TIniItem::GetBytes(TIniList::FindItem(Main, u"key1500"));
    Removed = TIniList::RemoveAt(Main, 10);
    TRef<TJSONItem> Tree = ParseJSON(TByteString::FromString(R"({"a":[1,2.5,"three",true],"b":"bee"})"));
    ASSERT_TRUE(Tree);
    Member = TJSONItem::Detach(TJSONList::Find(Tree->GetList(), u"b"));
  }
  EXPECT_EQ(Value.View(), "value 1500");
  ASSERT_TRUE(Removed);
  EXPECT_EQ(Removed->Key().View(), "key10");
  EXPECT_EQ(Removed->Value().View(), "value 10");
  ASSERT_TRUE(Member);
  EXPECT_EQ(Member->Text().View(), "bee");
}

TEST(BlockPool, BlocksAreFreedOnAnyThread) {
  // Made here, freed on other threads while this one goes on filling pages.
  std::vector<TByteString> Made;
  for (int I = 0; I < 20000; ++I) {
    const std::string S = "line " + std::to_string(I);
    Made.push_back(TByteString::FromBufferPooled(S.data(), static_cast<int32_t>(S.size())));
  }
  std::vector<std::thread> Threads;
  for (int T = 0; T < 4; ++T)
    Threads.emplace_back([&Made, T] {
      for (size_t I = static_cast<size_t>(T); I < Made.size(); I += 4) {
        ASSERT_EQ(Made[I].View(), "line " + std::to_string(I));
        Made[I] = TByteString();
      }
    });
  std::vector<TByteString> More;
  for (int I = 0; I < 20000; ++I) More.push_back(TByteString::FromBufferPooled("x", 1));
  for (auto& Th : Threads) Th.join();
  for (const auto& S : More) EXPECT_EQ(S.View(), "x");
}

TEST(BlockPool, SizesAtTheLimitAndBeyond) {
  // Strings whose block would pass the limit go to the heap and read the same.
  for (const size_t N : {size_t(1), MaxPooledBlock - 8, MaxPooledBlock - 7, MaxPooledBlock, size_t(100000)}) {
    const std::string S(N, 'q');
    const TByteString B = TByteString::FromBufferPooled(S.data(), static_cast<int32_t>(N));
    EXPECT_EQ(B.View(), S) << N;
    TByteString Copy = B;
    EXPECT_EQ(Copy.View(), S) << N;
  }
  EXPECT_TRUE(TByteString::FromBufferPooled("", 0).IsEmpty());
  // Raw blocks of every size fill pages and come back.
  std::vector<std::pair<void*, size_t>> Blocks;
  for (size_t Size = 1; Size <= MaxPooledBlock; ++Size) Blocks.emplace_back(PoolAllocate(Size, Size % 3 ? 8 : 16), Size);
  for (auto [P, Size] : Blocks) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(P) % (Size % 3 ? 8 : 16), 0u) << Size;
    std::memset(P, 0xAB, Size);
  }
  for (auto [P, Size] : Blocks) PoolFree(P, Size);
}

TEST(BlockPool, LargeRunsHoldBlocksLikeSmallOnes) {
  // Blocks made inside nested large-run scopes (more than two runs of 2 MiB), before and after
  // them; those that outlive the scope are freed on another thread.
  std::vector<TByteString> Before, Inside, After;
  for (int I = 0; I < 100; ++I) Before.push_back(TByteString::FromBufferPooled("before", 6));
  {
    TPoolLargeRunScope Outer;
    {
      TPoolLargeRunScope Inner;
      for (int I = 0; I < 60000; ++I) {
        const std::string S = "inside " + std::to_string(I) + std::string(static_cast<size_t>(I % 90), '.');
        Inside.push_back(TByteString::FromBufferPooled(S.data(), static_cast<int32_t>(S.size())));
      }
    }
    Inside.push_back(TByteString::FromBufferPooled("outer", 5));
  }
  for (int I = 0; I < 100; ++I) After.push_back(TByteString::FromBufferPooled("after", 5));
  // Every other block freed here, the rest on another thread.
  for (size_t I = 0; I + 1 < Inside.size(); I += 2) Inside[I] = TByteString();
  std::thread([&Inside] {
    for (size_t I = 1; I + 1 < Inside.size(); I += 2) {
      const std::string S = "inside " + std::to_string(I) + std::string(I % 90, '.');
      ASSERT_EQ(Inside[I].View(), S);
      Inside[I] = TByteString();
    }
  }).join();
  EXPECT_EQ(Inside.back().View(), "outer");
  for (const TByteString& B : Before) EXPECT_EQ(B.View(), "before");
  for (const TByteString& A : After) EXPECT_EQ(A.View(), "after");
}

TEST(BlockPool, LinesOfALargeDocumentOutliveIt) {
  // A text past the size from which a document's lines are taken from large runs.
  std::string Text = "[Main]\r\n";
  for (int I = 0; Text.size() < (2u << 20) + 4096; ++I)
    Text += "key" + std::to_string(I) + "=value " + std::to_string(I) + "\r\n";
  TRef<TIniItem> Removed;
  TByteString Value;
  {
    auto Doc = MakeRef<TIniFile>();
    ASSERT_TRUE(LoadIniText(Doc.Get(), TByteString::FromString(Text)));
    TIniSection* Main = Doc->FindSection(u"Main");
    ASSERT_NE(Main, nullptr);
    Value = TIniItem::GetBytes(TIniList::FindItem(Main, u"key70000"));
    Removed = TIniList::RemoveAt(Main, 3);
  }
  EXPECT_EQ(Value.View(), "value 70000");
  ASSERT_TRUE(Removed);
  EXPECT_EQ(Removed->Key().View(), "key3");
  EXPECT_EQ(Removed->Value().View(), "value 3");
}

}  // namespace blockpool_test

namespace blockpool_listed_test {

// Blocks the walk visits, recorded without reading them (freed ones are poisoned).
void RecordListedBlock(const void* Block, void* Context) {
  static_cast<std::vector<const void*>*>(Context)->push_back(Block);
}

size_t CountVisited(const std::vector<std::pair<void*, size_t>>& Blocks) {
  std::vector<const void*> Visited;
  PoolForEachListed(&RecordListedBlock, &Visited);
  std::sort(Visited.begin(), Visited.end());
  size_t Found = 0;
  for (const auto& B : Blocks) Found += std::binary_search(Visited.begin(), Visited.end(), B.first);
  return Found;
}

TEST(BlockPool, ListedBlocksComeZeroedAndAreWalkedWhileTheirPagesAreHeld) {
  // Several runs' worth of blocks of a few sizes and both alignments.
  std::vector<std::pair<void*, size_t>> Blocks;
  for (int I = 0; I < 2000; ++I)
    for (const size_t Size : {size_t(1), size_t(56), size_t(100), MaxPooledBlock}) {
      const size_t Align = I % 2 ? 8 : 16;
      void* P = PoolAllocateListed(Size, Align);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(P) % Align, 0u) << Size;
      const auto* Bytes = static_cast<const unsigned char*>(P);
      EXPECT_TRUE(std::all_of(Bytes, Bytes + Size, [](unsigned char B) { return B == 0; })) << Size;
      std::memset(P, 0xAB, Size);
      Blocks.emplace_back(P, Size);
    }
  EXPECT_EQ(CountVisited(Blocks), Blocks.size());
  // Freed on another thread: the pages go back, except those of the runs this thread still
  // fills (at most one run of 6 pages per block size).
  std::thread([&Blocks] {
    for (auto [P, Size] : Blocks) PoolFree(P, Size);
  }).join();
  size_t Held = 0;
  for (const size_t Stride : {size_t(8), size_t(16), size_t(56), size_t(64), size_t(104), size_t(112), MaxPooledBlock})
    Held += 6 * (16384 / Stride);
  EXPECT_LE(CountVisited(Blocks), Held);
  // A thread that ends gives back the pages it was filling once their blocks are gone.
  std::vector<std::pair<void*, size_t>> Others;
  std::thread([&Others] {
    for (int I = 0; I < 100; ++I) Others.emplace_back(PoolAllocateListed(24), 24);
  }).join();
  EXPECT_EQ(CountVisited(Others), Others.size());
  for (auto [P, Size] : Others) PoolFree(P, Size);
  EXPECT_EQ(CountVisited(Others), 0u);
}

}  // namespace blockpool_listed_test

namespace blockpool_large_listed_test {

using blockpool_listed_test::CountVisited;

TEST(BlockPool, ListedBlocksOfLargeRunsComeZeroedAndGoBackWithTheirRuns) {
  // Inside a large-run scope, more than one run's worth of one size and a few of others.
  std::vector<std::pair<void*, size_t>> Blocks;
  {
    TPoolLargeRunScope Scope;
    for (int I = 0; I < 40000; ++I)
      for (const size_t Size : {size_t(64), size_t(120), size_t(48)}) {
        if (Size != 64 && I % 10 != 0) continue;
        void* P = PoolAllocateListed(Size, 8);
        const auto* Bytes = static_cast<const unsigned char*>(P);
        ASSERT_TRUE(std::all_of(Bytes, Bytes + Size, [](unsigned char B) { return B == 0; })) << Size;
        std::memset(P, 0xCD, Size);
        Blocks.emplace_back(P, Size);
      }
    EXPECT_EQ(CountVisited(Blocks), Blocks.size());
    std::thread([&Blocks] {
      for (auto [P, Size] : Blocks) PoolFree(P, Size);
    }).join();
  }
  // The scope closed the runs it was filling: with every block freed, none is held.
  EXPECT_EQ(CountVisited(Blocks), 0u);
}

}  // namespace blockpool_large_listed_test
