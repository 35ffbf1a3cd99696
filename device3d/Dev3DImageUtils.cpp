/*
 * Finds or builds the GPU tile set of an image for one texture manager and keeps the list that
 * holds these sets consistent. A tile set and its store refer to each other through Store and
 * StoreIndex, so whichever goes first must undo the link. Level bitmaps come from a guarded fetch
 * that turns a refusal into nil and a log line.
 */
#include "device3d/Dev3DImageUtils.h"

#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "imaging/BitmapStore.h"
#include "imaging/SysBitmap.h"

void TImageTexStore::Dispose() {
  // With Store cleared, entries released by FreeItems skip the removal in TImageTex::Dispose and
  // do not alter the list while it is being freed.
  for (int32_t I = 0; I < Count(); ++I)
    if (auto* T = dynamic_cast<TImageTex*>(Get(I))) T->Store = nullptr;
  FreeItems();
  TList::Dispose();
}

TImageTex::TImageTex(TTextureManager6* TexMan, TImageTexStore* AStore) : TMultiTexture6(TexMan), Store(AStore) {
  if (Store) StoreIndex = Store->Add(this);
}

void TImageTex::Dispose() {
  if (TImageTexStore* S = Store) {
    VYK_ASSERT(S->Get(StoreIndex) == this, "TImageTex.Dispose: not found at its index in the store");
    const int32_t Last = S->Count() - 1;
    // Filling the gap with the last entry changes only one index: when entry 1 of 0 to 3 leaves,
    // entry 3 moves to 1 and slot 3 is deleted.
    if (StoreIndex != Last) {
      auto* Moved = static_cast<TImageTex*>(S->Get(Last));
      S->Put(StoreIndex, Moved);
      Moved->StoreIndex = StoreIndex;
    }
    S->Delete(Last);
    Store = nullptr;
  }
  TMultiTexture6::Dispose();
}

TImageTexStore* GetImageTexStore(TImage* Image) {
  return Image ? Image->Store()->FindOrAddTag<TImageTexStore>() : nullptr;
}

TImageTex* ImageTexFindOrCreate(TImageTexStore* Store, TTextureManager6* TexMan, TImage* Image) {
  if (!Store || !TexMan || !Image) return nullptr;
  int32_t I = 0;
  while (I < Store->Count()) {
    auto* T = static_cast<TImageTex*>(Store->Get(I));
    if (!T->fTexMan.load()) {
      // Its drawer has gone: unlinked first, so its teardown leaves the list alone; the
      // entries after it move down one place and take their new indices.
      T->Store = nullptr;
      Store->Delete(I);
      for (int32_t J = I; J < Store->Count(); ++J) static_cast<TImageTex*>(Store->Get(J))->StoreIndex = J;
      T->Free();
      continue;
    }
    if (T->fTexMan.load() == TexMan) return T;
    ++I;
  }
  TPixelFormat* ImageFormat = Image->Params().PixelFormat;
  TPixelFormat* Format = ImageFormat && ImageFormat->HasAlpha ? PixelFormatA8r8g8b8 : PixelFormatR8G8B8;
  // Fetched before the tile set is made, so a failure leaves no entry behind and a later draw
  // tries again.
  TSysBitmap* Level0 = GetImageLevelBitmap(Image, 0, Format);
  if (!Level0) return nullptr;
  auto* Made = new TImageTex(TexMan, Store);
  Made->SetBitmap(Level0, false, {0, 0, Level0->Width(), Level0->Height()}, 1, 1, Format->Premultiplied, false);
  return Made;
}

TSysBitmap* GetImageLevelBitmap(TImage* Image, int32_t Level, TPixelFormat* Format) {
  if (!Image) return nullptr;
  std::u16string Why;
  TBitmap* B = nullptr;
  try {
    B = Image->Store()->GetLevelBitmap(Level, Format, &TSysBitmap::ClassInfo);
  } catch (const EAssertionFailed& E) {
    // The store refuses a level its source cannot produce; the image is then drawn as nothing.
    Why = E.AssertText();
  }
  // After a caught assertion B is still nil, and the cast passes that on to the log branch below.
  auto* S = dynamic_cast<TSysBitmap*>(B);
  if (S && S->Width() > 0 && S->Height() > 0) return S;
  if (Why.empty()) Why = B ? u"the level is empty" : u"the store gave no bitmap";
  GetLog()->Log(u"Image \"" + Image->Params().FileName + u"\": level " + IntToStr(Level) +
                u" cannot be drawn (" + Why + u")");
  return nullptr;
}
