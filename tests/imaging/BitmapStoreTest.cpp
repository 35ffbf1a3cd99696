#include "imaging/BitmapStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "imaging/DirectBitmap.h"
#include "imaging/Image.h"
#include "imaging/SysBitmapStore.h"
#include "imaging/SysBitmapUtils.h"
#include "RandomBitmap.h"
#include "support/AssertText.h"

namespace {

bool SamePixels(const TBitmap* A, const TBitmap* B) {
  auto* SA = dynamic_cast<const TSysBitmap*>(A);
  auto* SB = dynamic_cast<const TSysBitmap*>(B);
  if (!SA || !SB || SA->PixelFormat() != SB->PixelFormat() || SA->Width() != SB->Width() ||
      SA->Height() != SB->Height())
    return false;
  for (int32_t Y = 0; Y < SA->Height(); ++Y)
    if (std::memcmp(SA->ScanLine(Y), SB->ScanLine(Y), static_cast<std::size_t>(SA->Width()) * SA->GetBytesPerPixel()))
      return false;
  return true;
}

// A store over Bitmap that it does not own.
TRef<TWrapperBitmapStore> StoreOver(TBitmap* Bitmap, const TLevelHookFactory& Factory = nullptr) {
  return MakeRef<TWrapperBitmapStore>(u"test", Bitmap, false, Factory);
}

// Sources that break the store's rules, for the assertion texts.
class TNoLevelStore : public TSysBitmapStore {
 public:
  TNoLevelStore() : TSysBitmapStore(u"none", {4, 4}, PixelFormatR8G8B8, nullptr) {}
  void GetSourceLevel(TMipLevel&, int32_t) override {}
};

class TWrongLevelStore : public TBitmapStore {
 public:
  void GetMipLevel(TMipLevel& Result, int32_t, TPixelFormat*, TBitmapClass) override {
    Result = {CreateSysBitmap(1, 1, PixelFormatR8G8B8), true, 7};
  }
};

class TTag : public TRefObject {};
class TSpecialTag : public TTag {};
class TOtherTag : public TRefObject {};

}  // namespace

TEST(BitmapStore, LevelsAreHalvedDownToOnePixel) {
  TRef<TSysBitmap> Top = RandomBitmap(5, 3, PixelFormatR8G8B8, 1);
  auto Store = StoreOver(Top.Get());
  const TPoint Expected[] = {{5, 3}, {3, 2}, {2, 1}, {1, 1}, {1, 1}};
  for (int32_t Level = 0; Level < 5; ++Level) {
    TBitmap* B = Store->GetLevelBitmap(Level, nullptr, nullptr);
    EXPECT_EQ(B->Width(), Expected[Level].X) << "level " << Level;
    EXPECT_EQ(B->Height(), Expected[Level].Y) << "level " << Level;
    EXPECT_EQ(B->PixelFormat(), PixelFormatR8G8B8);
  }
  // Level 1 is level 0 through the halving filter.
  TRef<TSysBitmap> Halved = CreateSysBitmap(3, 2, PixelFormatR8G8B8);
  DownsampleHalf24(*Top, *Halved);
  EXPECT_TRUE(SamePixels(Store->GetLevelBitmap(1, nullptr, nullptr), Halved.Get()));
}

TEST(BitmapStore, EachFormatOfALevelIsConvertedOnceAndShared) {
  TRef<TSysBitmap> Top = RandomBitmap(4, 4, PixelFormatR8G8B8, 2);
  auto Store = StoreOver(Top.Get());
  TBitmap* Argb = Store->GetLevelBitmap(0, PixelFormatA8R8G8B8, nullptr);
  ASSERT_NE(Argb, nullptr);
  EXPECT_NE(Argb, Top.Get());
  EXPECT_EQ(Argb->PixelFormat(), PixelFormatA8R8G8B8);
  EXPECT_EQ(Store->GetLevelBitmap(0, PixelFormatA8R8G8B8, nullptr), Argb);
  EXPECT_EQ(Store->GetLevelBitmap(0, PixelFormatA8R8G8B8, &TSysBitmap::ClassInfo), Argb);
  // Asked without a format afterwards: the source's own bitmap, not the copy.
  EXPECT_EQ(Store->GetLevelBitmap(0, nullptr, nullptr), Top.Get());
  EXPECT_EQ(Store->GetLevelBitmap(0, PixelFormatR8G8B8, nullptr), Top.Get());

  // The same for a produced level: asked first in a format, then in its own.
  TBitmap* Level1Argb = Store->GetLevelBitmap(1, PixelFormatA8R8G8B8, nullptr);
  TBitmap* Level1 = Store->GetLevelBitmap(1, nullptr, nullptr);
  EXPECT_NE(Level1Argb, Level1);
  EXPECT_EQ(Level1->PixelFormat(), PixelFormatR8G8B8);
  EXPECT_EQ(Store->GetLevelBitmap(1, PixelFormatA8R8G8B8, nullptr), Level1Argb);

  // Images over the store share its cache.
  auto Image = MakeRef<TImage>(Store.Get());
  EXPECT_EQ(Image->GetBitmap(), Top.Get());
  TRef<TImage> Clone = Image->Clone();
  EXPECT_EQ(Clone->Store(), Store.Get());
  EXPECT_EQ(Clone->Params().Size.X, 4);
}

TEST(BitmapStore, LevelOneOfAnotherFormatComesFromACachedCopyOfLevelZero) {
  TRef<TSysBitmap> Top = CreateSysBitmap(2, 2, PixelFormatB8G8R8);  // bytes R, G, B
  Top->FillRect({0, 0, 2, 2}, 0xFF102030u);
  auto Store = StoreOver(Top.Get());
  TBitmap* Level1 = Store->GetLevelBitmap(1, nullptr, nullptr);
  ASSERT_EQ(Level1->PixelFormat(), PixelFormatR8G8B8);
  EXPECT_EQ(static_cast<TSysBitmap*>(Level1)->Line24(0)[0], (TFColor{0x30, 0x20, 0x10}));
  TBitmap* Copy = Store->GetLevelBitmap(0, PixelFormatR8G8B8, &TSysBitmap::ClassInfo);
  EXPECT_NE(Copy, Top.Get());
  EXPECT_EQ(Store->GetLevelBitmap(0, PixelFormatR8G8B8, nullptr), Copy);
  // Level 0 is still the source's, untouched.
  EXPECT_EQ(Store->GetLevelBitmap(0, nullptr, nullptr), Top.Get());
  EXPECT_EQ(Top->ScanLine(1)[3 + 2], 0x30);
}

TEST(BitmapStore, ImagesWithAlphaAreHalvedPremultiplied) {
  // Opaque red at the top left; the rest transparent white, whose colour must not bleed in.
  TRef<TSysBitmap> Top = CreateSysBitmap(2, 2, PixelFormatA8R8G8B8);
  Top->FillRect({0, 0, 2, 2}, 0x00FFFFFFu);
  Top->Line32(0)[0] = {0, 0, 255, 255};
  auto Store = StoreOver(Top.Get());
  auto* Level1 = static_cast<TSysBitmap*>(Store->GetLevelBitmap(1, nullptr, nullptr));
  ASSERT_EQ(Level1->PixelFormat(), PixelFormatA8R8G8B8);
  const TFColorA P = Level1->Line32(0)[0];
  EXPECT_EQ(P.A, 143);  // 9 of the 16 weights fall on the red pixel
  EXPECT_GE(P.R, 250);
  EXPECT_LE(P.G, 2);
  EXPECT_LE(P.B, 2);
  // Deeper levels keep it.
  const TFColorA Deep = static_cast<TSysBitmap*>(Store->GetLevelBitmap(3, nullptr, nullptr))->Line32(0)[0];
  EXPECT_EQ(Deep.A, 143);
  EXPECT_GE(Deep.R, 250);

  // Asked for in the premultiplied format, a level is produced in it directly.
  auto Other = StoreOver(Top.Get());
  auto* Pre = static_cast<TSysBitmap*>(Other->GetLevelBitmap(1, PixelFormatA8r8g8b8, nullptr));
  ASSERT_EQ(Pre->PixelFormat(), PixelFormatA8r8g8b8);
  EXPECT_EQ(Pre->Line32(0)[0], (TFColorA{0, 0, 143, 143}));
  // Level 0 itself is never replaced by a premultiplied copy.
  EXPECT_EQ(Other->GetLevelBitmap(0, nullptr, nullptr), Top.Get());
}

TEST(BitmapStore, MipLevelForSize) {
  struct {
    TPoint Size;
    int32_t MaxW, MaxH, Level;
  } const Cases[] = {
      {{1000, 1000}, 300, 300, 1},   // 500 x 500 still exceeds, 250 does not
      {{1000, 1000}, 1000, 10, 0},   // the width never exceeds
      {{1000, 1000}, 600, 600, 0},   // 500 no longer exceeds
      {{1000, 1000}, 100, 100, 3},   // 500, 250, 125 exceed; 63 does not
      {{8000, 6000}, 1, 1, 12},      // down to 2 x 2
      {{5, 3}, 1, 1, 1},             // 3 x 2 is the last that exceeds 1 x 1 on both sides
      {{0, 0}, 1, 1, 0},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(MipLevelForSize(C.Size, C.MaxW, C.MaxH), C.Level) << C.Size.X << "x" << C.Size.Y << " in " << C.MaxW
                                                                << "x" << C.MaxH;
}

TEST(BitmapStore, AssertionTexts) {
  TRef<TSysBitmap> Top = CreateSysBitmap(2, 2, PixelFormatR8G8B8);
  auto Store = StoreOver(Top.Get());
  struct {
    std::function<void()> Call;
    std::u16string Text;
  } const Cases[] = {
      {[] { MakeRef<TNoLevelStore>()->GetLevelBitmap(0, nullptr, nullptr); },
       u"\"TNoLevelStore.GetMipLevel(0)\" Not Assigned"},
      {[] { MakeRef<TWrongLevelStore>()->GetLevelBitmap(2, nullptr, nullptr); }, u"Incorrect MipLevelIndex"},
      {[&] { Store->GetLevelBitmap(0, PixelFormatA8R8G8B8, &TRefBitmap::ClassInfo); },
       u"Invalid Combination Of Bitmap Parameters"},
      {[&] { Store->GetLevelBitmap(-1, nullptr, nullptr); }, u"TBitmapStore.GetLevelBitmap - Index<0"},
      {[&] {
         TMipLevel L;
         Store->GetMipLevel(L, -1, nullptr, nullptr);
       },
       u"TSysBitmapStore.GetMipLevel - Index<0"},
      {[] { MakeRef<TImage>(nullptr); }, u"Assertion failed"},
      {[] { MakeRef<TWrapperBitmapStore>(u"x", nullptr, false, nullptr); }, u"Assertion failed"},
      {[] { MipLevelForSize({10, 10}, 0, 10); }, u"Assertion failed"},
      {[] { MipLevelForSize({10, 10}, 10, 0); }, u"Assertion failed"},
  };
  for (const auto& C : Cases) EXPECT_EQ(AssertTextOf(C.Call), C.Text);
  // A failed request leaves the store usable.
  EXPECT_EQ(Store->GetLevelBitmap(0, nullptr, nullptr), Top.Get());
}

TEST(BitmapStore, WrapperStoreGivesBackOnlyWhatItOwns) {
  TRef<TSysBitmap> Kept = CreateSysBitmap(2, 2, PixelFormatR8G8B8);
  {
    auto Store = StoreOver(Kept.Get());
    Store->GetLevelBitmap(0, nullptr, nullptr);
    Store->GetLevelBitmap(0, PixelFormatA8R8G8B8, nullptr);
    Store->GetLevelBitmap(2, nullptr, nullptr);
  }
  EXPECT_EQ(Kept->RefCount(), 1);

  TRef<TSysBitmap> Given = CreateSysBitmap(2, 2, PixelFormatR8G8B8);
  RefAddRef(Given.Get());  // the reference the store takes over
  {
    auto Store = MakeRef<TWrapperBitmapStore>(u"owned", Given.Get(), true, nullptr);
    Store->GetLevelBitmap(1, nullptr, nullptr);
    EXPECT_EQ(Store->Params().Size.X, 2);
    EXPECT_EQ(Store->Params().PixelFormat, PixelFormatR8G8B8);
  }
  EXPECT_EQ(Given->RefCount(), 1);
}

TEST(BitmapStore, Tags) {
  TRef<TSysBitmap> Top = CreateSysBitmap(1, 1, PixelFormatR8G8B8);
  auto Store = StoreOver(Top.Get());
  EXPECT_EQ(Store->FindTag<TTag>(), nullptr);
  EXPECT_EQ(Store->LockTags(false), nullptr);  // FindTag made no list
  Store->UnlockTags();

  auto Other = MakeRef<TOtherTag>();
  auto Special = MakeRef<TSpecialTag>();
  Store->AddTag(ShareRef(Other.Get()).Detach());
  Store->AddTag(ShareRef(Special.Get()).Detach());
  EXPECT_EQ(Store->FindTag<TTag>(), Special.Get());  // a derived class counts
  EXPECT_EQ(Store->FindTag<TOtherTag>(), Other.Get());
  TList* Tags = Store->LockTags(false);
  EXPECT_EQ(Tags->Count(), 2);
  Store->UnlockTags();
  Store = nullptr;
  EXPECT_EQ(Other->RefCount(), 1);  // given back with the store
  EXPECT_EQ(Special->RefCount(), 1);
}

TEST(BitmapStore, LevelHooksTurnWhatTheSourceGives) {
  // A 3 x 2 picture whose pixel (x, y) has blue x and green y.
  TRef<TSysBitmap> Top = CreateSysBitmap(3, 2, PixelFormatR8G8B8);
  for (int32_t Y = 0; Y < 2; ++Y)
    for (int32_t X = 0; X < 3; ++X) Top->Line24(Y)[X] = {static_cast<uint8_t>(X), static_cast<uint8_t>(Y), 9};
  auto QuarterTurnFactory = [](TImageParams* Params) {
    std::swap(Params->Size.X, Params->Size.Y);
    return RotateCWHook;
  };
  auto Turned = StoreOver(Top.Get(), QuarterTurnFactory);
  EXPECT_EQ(Turned->Params().Size.X, 2);
  EXPECT_EQ(Turned->Params().Size.Y, 3);
  auto* Level0 = static_cast<TSysBitmap*>(Turned->GetLevelBitmap(0, nullptr, nullptr));
  ASSERT_EQ(Level0->Width(), 2);
  ASSERT_EQ(Level0->Height(), 3);
  EXPECT_EQ(Level0->Line24(0)[1], (TFColor{0, 0, 9}));  // the top-left corner, now top-right
  EXPECT_EQ(Level0->Line24(2)[0], (TFColor{2, 1, 9}));
  EXPECT_EQ(Turned->GetLevelBitmap(1, nullptr, nullptr)->Width(), 1);
  EXPECT_EQ(Turned->GetLevelBitmap(1, nullptr, nullptr)->Height(), 2);

  // A half turn never changes the source's own bitmap; counter-clockwise keeps alpha formats.
  auto Half = StoreOver(Top.Get(), [](TImageParams*) { return Rotate180Hook; });
  auto* Flipped = static_cast<TSysBitmap*>(Half->GetLevelBitmap(0, nullptr, nullptr));
  EXPECT_NE(Flipped, Top.Get());
  EXPECT_EQ(Flipped->Line24(0)[0], (TFColor{2, 1, 9}));
  EXPECT_EQ(Top->Line24(0)[0], (TFColor{0, 0, 9}));
  TRef<TSysBitmap> Alpha = CreateSysBitmap(3, 2, PixelFormatA8B8G8R8);
  auto Ccw = StoreOver(Alpha.Get(), [](TImageParams*) { return RotateCCWHook; });
  EXPECT_EQ(Ccw->GetLevelBitmap(0, nullptr, nullptr)->PixelFormat(), PixelFormatA8R8G8B8);
}

TEST(BitmapStore, ImagesFromBitmaps) {
  EXPECT_EQ(ImageFromBitmapHook(nullptr, true, u"none"), nullptr);

  // A plain bitmap is wrapped; asked for as a plain bitmap, the store answers the original.
  auto* Direct = new TDirectBitmap(2, 2, PixelFormatA8R8G8B8);
  TRef<TImage> Image = ImageFromBitmapHook(Direct, true, u"direct");
  ASSERT_TRUE(Image);
  EXPECT_EQ(Image->Params().FileName, u"direct");
  EXPECT_NE(dynamic_cast<TSysDirectWrapper*>(Image->GetBitmap()), nullptr);
  EXPECT_EQ(Image->Store()->GetLevelBitmap(0, nullptr, &TDirectBitmap::ClassInfo), Direct);

  // A system bitmap that stays the caller's is used as it is.
  TRef<TSysBitmap> Sys = CreateSysBitmap(2, 2, PixelFormatR8G8B8);
  TRef<TImage> Over = ImageFromBitmapHook(Sys.Get(), false, u"sys");
  EXPECT_EQ(Over->GetBitmap(), Sys.Get());
  Over = nullptr;
  EXPECT_EQ(Sys->RefCount(), 1);

  // Attached objects live as long as the image.
  auto Attached = MakeRef<TTag>();
  Image->GetAttachedList()->Add(ShareRef(Attached.Get()).Detach());
  Image = nullptr;
  EXPECT_EQ(Attached->RefCount(), 1);
}

TEST(BitmapStore, TwoThreadsAskingForLevelsGetTheSameBitmaps) {
  // Without alpha every level is made in one working format, so the pixels do not depend on
  // the order of the requests.
  TRef<TSysBitmap> Top = RandomBitmap(257, 129, PixelFormatR8G8B8, 3);
  // What one thread alone gets.
  auto Reference = StoreOver(Top.Get());
  TPixelFormat* const Formats[] = {nullptr, PixelFormatA8R8G8B8, PixelFormatB8G8R8};
  constexpr int32_t Levels = 9;
  std::vector<TBitmap*> Expected;
  for (int32_t Level = 0; Level < Levels; ++Level)
    for (TPixelFormat* F : Formats) Expected.push_back(Reference->GetLevelBitmap(Level, F, nullptr));

  for (int Round = 0; Round < 8; ++Round) {
    auto Store = StoreOver(Top.Get());
    std::vector<TBitmap*> Got[2];
    std::atomic<int> Ready{0};
    auto Ask = [&](int Who) {
      Got[Who].assign(Expected.size(), nullptr);
      ++Ready;
      while (Ready < 2) std::this_thread::yield();
      // One thread from the smallest level up, the other from the top down.
      for (int32_t I = 0; I < Levels; ++I) {
        const int32_t Level = Who == 0 ? Levels - 1 - I : I;
        for (int F = 0; F < 3; ++F) Got[Who][Level * 3 + F] = Store->GetLevelBitmap(Level, Formats[F], nullptr);
      }
    };
    std::thread Other(Ask, 1);
    Ask(0);
    Other.join();
    for (std::size_t I = 0; I < Expected.size(); ++I) {
      EXPECT_EQ(Got[0][I], Got[1][I]) << "entry " << I;
      EXPECT_TRUE(SamePixels(Got[0][I], Expected[I])) << "entry " << I << " round " << Round;
    }
  }
}
