// The cache of an image's tile sets: keys and chains, the level format, a race between two
// threads adding one key, the cache's life with the image, and damaged images.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "device3d/ImageStoreFixture.h"
#include "device3d/Screen3DTestSupport.h"
#include "scene/TexStore.h"
#include "support/LinesLog.h"

namespace texstore_test {

using imagestore_fixture::PatternImage;

class TexStoreTest : public screen3d_support::TRecScreenFixture {
 protected:
  void SetUp() override {
    TRecScreenFixture::SetUp();
    Source = TRef<TTextureSource>(new TTextureSource(Screen.Get()));
  }
  void TearDown() override {
    TexItemMadeHook = nullptr;
    Source = nullptr;
    TRecScreenFixture::TearDown();
  }
  static int32_t ChainLength(TTexStore* S, int32_t Chain) {
    int32_t N = 0;
    for (TTexItem* I = S->Buckets[Chain]; I; I = I->Next) ++N;
    return N;
  }
  TRef<TTextureSource> Source;
};

TEST_F(TexStoreTest, KeysFindTheirEntriesByLevelPresentationAndManager) {
  TRef<TImage> Image = PatternImage(200, 150, true);
  EXPECT_EQ(GetTexStore(Image.Get(), false), nullptr);
  TMultiTexture6* Plain = GetTiles(Source.Get(), Image.Get(), {0, 1, 1, false, false});
  ASSERT_NE(Plain, nullptr);
  TTexStore* Store = GetTexStore(Image.Get(), false);
  ASSERT_NE(Store, nullptr);
  EXPECT_EQ(GetTexStore(Image.Get(), true), Store);
  // Making tiles uploads nothing yet.
  EXPECT_TRUE(Plain->Tiles.empty());

  struct Case {
    TTexKey Key;
    bool SameAsPlain;
  };
  const Case Cases[] = {
      {{0, 1, 1, false, false}, true},   // the same key
      {{0, 4, 3, false, false}, true},   // columns and rows count only for a sprite grid
      {{0, 1, 1, false, true}, false},   // premultiplied
      {{0, 1, 1, true, false}, false},   // a sprite grid
      {{1, 1, 1, false, false}, false},  // another level
  };
  for (const Case& C : Cases) {
    TMultiTexture6* T = GetTiles(Source.Get(), Image.Get(), C.Key);
    EXPECT_EQ(T == Plain, C.SameAsPlain) << C.Key.Level << C.Key.Columns << C.Key.SpriteGrid << C.Key.Premultiplied;
    EXPECT_EQ(GetTiles(Source.Get(), Image.Get(), C.Key), T);
  }
  // Sprite grids of other cells are other entries.
  TMultiTexture6* Grid22 = GetTiles(Source.Get(), Image.Get(), {0, 2, 2, true, false});
  EXPECT_NE(Grid22, GetTiles(Source.Get(), Image.Get(), {0, 1, 1, true, false}));
  EXPECT_NE(Grid22, GetTiles(Source.Get(), Image.Get(), {0, 2, 1, true, false}));

  // Levels 1 and 9 share chain 1 as two entries, the newer at the head.
  TMultiTexture6* Level9 = GetTiles(Source.Get(), Image.Get(), {9, 1, 1, false, false});
  EXPECT_NE(Level9, GetTiles(Source.Get(), Image.Get(), {1, 1, 1, false, false}));
  EXPECT_EQ(ChainLength(Store, 1), 2);
  EXPECT_EQ(Store->Buckets[1]->Key.Level, 9);
  EXPECT_EQ(Store->Buckets[1]->Tiles.Get(), Level9);

  // Another screen's source gets its own entry.
  TRef<TTextureSource> Other(new TTextureSource(Screen.Get()));
  TMultiTexture6* OtherPlain = GetTiles(Other.Get(), Image.Get(), {0, 1, 1, false, false});
  EXPECT_NE(OtherPlain, Plain);
  EXPECT_EQ(OtherPlain->fTexMan.load(), Other->Manager.Get());
  EXPECT_EQ(Plain->fTexMan.load(), Source->Manager.Get());

  // Once a source has gone its entries are never answered, not even to a new manager that
  // happens to take the old one's address.
  TTextureManager6* Gone = Other->Manager.Get();
  Other = nullptr;
  {
    TEnterGuard<TCriticalSection> G(*Store->Lock);
    EXPECT_EQ(FindTexItem(Store, Gone, {0, 1, 1, false, false}), nullptr);
    EXPECT_NE(FindTexItem(Store, Source->Manager.Get(), {0, 1, 1, false, false}), nullptr);
  }
}

TEST_F(TexStoreTest, PremultipliedLevelsOnlyFromLevelOneForImagesThatAllowThem) {
  struct Case {
    int32_t Level;
    bool Premultiplied, Allowed;
    TPixelFormat* const* Format;
  };
  const Case Cases[] = {
      {1, true, true, &PixelFormatA8r8g8b8},  {2, true, true, &PixelFormatA8r8g8b8},
      {0, true, true, &PixelFormatA8R8G8B8},  {1, false, true, &PixelFormatA8R8G8B8},
      {1, true, false, &PixelFormatA8R8G8B8}, {0, false, false, &PixelFormatA8R8G8B8},
  };
  for (const Case& C : Cases) {
    TRef<TImage> Image = PatternImage(64, 64, true, C.Allowed);
    TMultiTexture6* T = GetTiles(Source.Get(), Image.Get(), {C.Level, 1, 1, false, C.Premultiplied});
    ASSERT_NE(T, nullptr);
    SCOPED_TRACE(testing::Message() << C.Level << C.Premultiplied << C.Allowed);
    EXPECT_EQ(T->Source->PixelFormat(), *C.Format);
    EXPECT_EQ(T->Source->Width(), 64 >> C.Level);
    EXPECT_EQ(T->Premultiplied, C.Premultiplied);
  }
}

// Holds every thread that made an entry until Expected of them have.
struct TRaceGate {
  std::mutex Lock;
  std::condition_variable Arrived;
  int32_t Count = 0, Expected = 2;
  std::vector<TMultiTexture6*> Made;
};
TRaceGate* Gate = nullptr;
void WaitForTheOther(TTexItem* Item) {
  std::unique_lock<std::mutex> L(Gate->Lock);
  Gate->Made.push_back(Item->Tiles.Get());
  ++Gate->Count;
  Gate->Arrived.notify_all();
  Gate->Arrived.wait_for(L, std::chrono::seconds(10), [] { return Gate->Count >= Gate->Expected; });
}

TEST_F(TexStoreTest, TwoThreadsAddingOneKeyKeepOneTileSetAndReleaseTheOther) {
  const int32_t NoImages = LiveObjectCount();
  TRef<TImage> Raced = PatternImage(300, 200), Single = PatternImage(300, 200);
  const TTexKey Key{0, 1, 1, false, false};
  GetTexStore(Raced.Get(), true);
  GetTexStore(Single.Get(), true);

  const int32_t Before = LiveObjectCount();
  TRaceGate G;
  Gate = &G;
  TexItemMadeHook = &WaitForTheOther;
  TMultiTexture6* Answers[2] = {};
  std::thread A([&] { Answers[0] = GetTiles(Source.Get(), Raced.Get(), Key); });
  std::thread B([&] { Answers[1] = GetTiles(Source.Get(), Raced.Get(), Key); });
  A.join();
  B.join();
  TexItemMadeHook = nullptr;
  Gate = nullptr;
  ASSERT_EQ(G.Made.size(), 2u);
  ASSERT_NE(Answers[0], nullptr);
  EXPECT_EQ(Answers[0], Answers[1]);
  EXPECT_TRUE(Answers[0] == G.Made[0] || Answers[0] == G.Made[1]);
  EXPECT_EQ(ChainLength(GetTexStore(Raced.Get(), false), 0), 1);
  // The loser's tile set went: one multi-texture in the manager, and the race left as many
  // objects alive as one request without a race.
  EXPECT_EQ(Source->Manager->MultiTextures.size(), 1u);
  const int32_t AfterRace = LiveObjectCount();
  ASSERT_NE(GetTiles(Source.Get(), Single.Get(), Key), nullptr);
  EXPECT_EQ(LiveObjectCount() - AfterRace, AfterRace - Before);

  // The cache goes with the image's bitmap store, its tile sets with it.
  Raced = nullptr;
  Single = nullptr;
  EXPECT_TRUE(Source->Manager->MultiTextures.empty());
  EXPECT_EQ(LiveObjectCount(), NoImages);
}

TEST_F(TexStoreTest, ADamagedImageAnswersNilWithALogLineAndANegativeLevelAsserts) {
  TLinesLog* Log = InstallLinesLog();
  TRef<TImage> Damaged = imagestore_fixture::DamagedImage(u"torn-scan.jpg");
  EXPECT_EQ(GetTiles(Source.Get(), Damaged.Get(), {0, 1, 1, false, false}), nullptr);
  EXPECT_EQ(GetTiles(Source.Get(), Damaged.Get(), {2, 1, 1, false, true}), nullptr);
  EXPECT_EQ(Log->Count(u"torn-scan.jpg"), 2);
  EXPECT_EQ(ChainLength(GetTexStore(Damaged.Get(), false), 0), 0);
  EXPECT_TRUE(Source->Manager->MultiTextures.empty());

  TRef<TImage> Image = PatternImage(16, 16);
  EXPECT_EQ(screen3d_support::AssertTextOf([&] { GetTiles(Source.Get(), Image.Get(), {-1, 1, 1, false, false}); }),
            "GetTiles: negative mip level");
}

}  // namespace texstore_test
