/*
 * Turns the bitmap of a mip level and builds images around bitmaps given by a caller. A turn
 * brings the level's bitmap into one of two work formats through InFormat and then runs the
 * matching pixel routine. A new bitmap enters the level through Replace, which marks it as owned,
 * and that flag decides whether a half turn may write into it or must copy first.
 * InitializeSysImage has to run before the image hooks lead here.
 */
#include "imaging/SysImage.h"

#include <mutex>

#include "foundation/Assert.h"
#include "imaging/DirectBitmap.h"
#include "imaging/SysBitmapStore.h"
#include "imaging/SysBitmapUtils.h"

namespace {

// A format without alpha, grey "Y8" included, becomes three colour bytes, since the turning
// routines exist only for 24 and 32 bits.
TPixelFormat* TurnFormat(const TBitmap& Bitmap) {
  return Bitmap.PixelFormat()->HasAlpha ? PixelFormatA8R8G8B8 : PixelFormatR8G8B8;
}

// Puts Bitmap into the record, which then owns it; the bitmap reports to the store.
TSysBitmap* Replace(TBitmapStore* Store, TMipLevel& Level, TRef<TSysBitmap> Bitmap) {
  Bitmap->SetOnProgress(Store->OnProgress());
  // Taken before the move, which leaves Bitmap empty.
  TSysBitmap* Result = Bitmap.Get();
  Level.Bitmap = std::move(Bitmap);
  Level.Owned = true;
  return Result;
}

// The record's bitmap as a TSysBitmap of Format (and owned by the record when MustOwn),
// replaced by a copy when it is not one.
TSysBitmap* InFormat(TBitmapStore* Store, TMipLevel& Level, TPixelFormat* Format, bool MustOwn) {
  auto* Sys = dynamic_cast<TSysBitmap*>(Level.Bitmap.Get());
  // A quarter turn only reads its source, so it accepts a borrowed bitmap; a half turn writes in
  // place and passes MustOwn.
  if (Sys && Sys->PixelFormat() == Format && (Level.Owned || !MustOwn)) return Sys;
  TRef<TSysBitmap> Copy =
      RefCast<TSysBitmap>(Level.Bitmap->CloneAs(Format, &TSysBitmap::ClassInfo, Store->OnProgress()));
  VYK_ASSERT(Copy, "");
  return Replace(Store, Level, std::move(Copy));
}

void QuarterTurn(TBitmapStore* Store, TMipLevel& Level, bool Clockwise) {
  if (!Level.Bitmap) return;
  TPixelFormat* Format = TurnFormat(*Level.Bitmap);
  TSysBitmap* Src = InFormat(Store, Level, Format, false);
  // The sides swap: a 640 x 480 level gets a 480 x 640 bitmap.
  TRef<TSysBitmap> Turned = CreateSysBitmap(Src->Height(), Src->Width(), Format);
  VYK_ASSERT(Turned, "");
  Turned->SetOnProgress(Store->OnProgress());
  if (Format == PixelFormatR8G8B8) (Clockwise ? Rotate90CW24 : Rotate90CCW24)(*Src, *Turned);
  else (Clockwise ? Rotate90CW32 : Rotate90CCW32)(*Src, *Turned);
  // This must follow the turn, because Src points at the bitmap the record lets go of here.
  Replace(Store, Level, std::move(Turned));
}

}  // namespace

void RotateLevelCW(TBitmapStore* Store, TMipLevel& Level) { QuarterTurn(Store, Level, true); }
void RotateLevelCCW(TBitmapStore* Store, TMipLevel& Level) { QuarterTurn(Store, Level, false); }

void RotateLevel180(TBitmapStore* Store, TMipLevel& Level) {
  if (!Level.Bitmap) return;
  TPixelFormat* Format = TurnFormat(*Level.Bitmap);
  TSysBitmap* Bitmap = InFormat(Store, Level, Format, true);
  if (Format == PixelFormatR8G8B8) Rotate180_24(*Bitmap);
  else Rotate180_32(*Bitmap);
}

TRef<TImage> SysImageFromBitmap(TBitmap* Bitmap, bool OwnsBitmap, const std::u16string& Name) {
  if (!Bitmap) return nullptr;
  TRef<TBitmap> Given(OwnsBitmap ? Bitmap : nullptr);  // the caller's reference, when handed over
  TRef<TBitmap> Held;                                   // what the store will own
  TBitmap* Use = Bitmap;
  bool Owns = OwnsBitmap;
  if (auto* Direct = dynamic_cast<TDirectBitmap*>(Bitmap)) {
    Held = TRef<TBitmap>(new TSysDirectWrapper(Direct, OwnsBitmap));
    Given.Detach();  // now the wrapper's, when it was handed over
    Use = Held.Get();
    Owns = true;
  } else if (!dynamic_cast<TSysBitmap*>(Bitmap)) {
    // A bitmap that was handed over stays in Given during the copy and is released when the
    // function returns.
    TRef<TSysBitmap> Copy = CreateSysBitmapOfSize(Bitmap->Size(), Bitmap->PixelFormat());
    VYK_ASSERT(Copy, "");
    Copy->AssignFrom(*Bitmap);
    Held = std::move(Copy);
    Use = Held.Get();
    Owns = true;
  } else if (Owns) {
    Held = std::move(Given);
  }
  // For a TSysBitmap that was not handed over, Held is empty and Owns false, so the store gets the
  // caller's own bitmap without a copy.
  TRef<TWrapperBitmapStore> Store(new TWrapperBitmapStore(Name, Use, Owns, nullptr));
  Held.Detach();  // now the store's
  return MakeRef<TImage>(Store.Get());
}

void InitializeSysImage() {
  static std::once_flag Once;
  // Concurrent callers wait here until the first one has set all four hooks.
  std::call_once(Once, [] {
    RotateCWHook = RotateLevelCW;
    RotateCCWHook = RotateLevelCCW;
    Rotate180Hook = RotateLevel180;
    ImageFromBitmapHook = SysImageFromBitmap;
  });
}
