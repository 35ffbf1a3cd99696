/*
 * Turns an escaped text key into vector text, layout parameters and a pixel size. LoadVectorText
 * derives the vector-text key, opens the show's stream for it or else builds one in memory, and
 * sends either through the same reader, which calls back into TFileAccessorCacheReader for the
 * fonts. The store functions keep one such result, and a nil VectorText is what marks a store as
 * not loaded.
 */
#include "text/VectorTextStore.h"

#include <cmath>

#include "foundation/IniEscape.h"
#include "foundation/Locks.h"
#include "foundation/Log.h"
#include "foundation/MemoryStream.h"
#include "foundation/StringList.h"
#include "foundation/TextConv.h"
#include "imaging/Bitmap.h"
#include "show/FileAccessor.h"
#include "text/CachedVectorText.h"
#include "text/GlyphCache.h"
#include "text/TextKeys.h"
#include "text/TextProducer.h"

namespace {

constexpr char16_t VectTextCachePrefix[] = u"VectTextCache: ";

// Ceil(V) as a pixel count; a size no bitmap can have raises EBitmapAllocError.
int32_t VectorTextStorePixels(double V, double Other) {
  const double C = std::ceil(V);
  // Negating the range test also catches NaN, for which both comparisons are false.
  if (!(C >= 0 && C <= INT32_MAX)) {
    // The error takes integers, and casting an infinity or NaN would be undefined: those become
    // 1e15, while -5 becomes 5.
    const auto Clamp = [](double D) { return static_cast<int64_t>(std::isfinite(D) ? std::fmin(std::fabs(D), 1e15) : 1e15); };
    RaiseBitmapAllocError(Clamp(C), Clamp(Other), *PixelFormatA8R8G8B8);
  }
  return static_cast<int32_t>(C);
}

}  // namespace

void TFileAccessorCacheReader::LoadFont(const std::u16string& Key) {
  if (!Accessor || !GlyphFontCache) return;
  // Looked up and loaded under one hold of the lock, so two readers never load a font twice.
  TEnterGuard Guard(*GlyphCacheLock);
  int32_t Pos = -1;
  if (GlyphFontCache->Find(Key, Pos)) return;
  // A stream that is missing or refused is not asked for again by the next glyph.
  if (!GlyphFontCache->FirstTry(Key)) return;
  TRef<TStream> Stream = Accessor->OpenStream(VectTextCachePrefix + Key);
  if (Stream) GlyphFontCache->LoadFont(Stream.Get(), Key);
}

std::u16string VectorTextStreamName(const std::u16string& VectorKey) {
  return FromUtf8(EscapeIniText(VectorKey).View());
}

TRef<TMemoryStream> BuildVectorTextStream(const std::u16string& VectorKey) {
  TFontParams Font = DefaultFontParams;
  TRef<TStringList> Lines = MakeRef<TStringList>();
  ParseVectTextKey(VectorKey, *Lines, Font);
  TRef<TCachedVectorText> Text = CreateCachedVectorText(Font, *Lines);
  if (!Text) return nullptr;
  TRef<TMemoryStream> Stream = MakeRef<TMemoryStream>();
  WriteCachedVectorText(Text.Get(), Stream.Get());
  return Stream;
}

TPoint LoadVectorText(const std::u16string& Key, TFileAccessor* Accessor, TRef<TVectorText>& VectorText,
                      TTextParams& Params, bool& SplitGlyphs) {
  TRef<TStringList> Lines = MakeRef<TStringList>();
  const std::u16string VectorKey = TextKeyToVectKey(Key);
  // Params may still hold an earlier key's values, so parsing starts from the defaults.
  Params = DefaultTextParams;
  ParseTextKey(UnescapeKey(Key), *Lines, Params, SplitGlyphs);

  TRef<TStream> Stream = Accessor ? Accessor->OpenStream(VectorTextStreamName(VectorKey)) : nullptr;
  // The stream name is made from the key as it stands, whereas building needs it unescaped.
  if (!Stream) Stream = BuildVectorTextStream(UnescapeKey(VectorKey));
  // Dropped before the check, so that a missing stream leaves nil and not the caller's previous
  // text.
  VectorText = nullptr;
  if (!Stream) {
    GetLog()->Log(u"No vector text for \"" + Key + u"\": the show lacks it and no vectorizer is installed");
    return {0, 0};
  }

  TRef<TFileAccessorCacheReader> Reader = MakeRef<TFileAccessorCacheReader>(Accessor);
  TRef<TCachedVectorText> Text;
  ReadCachedVectorText(Text, Stream.Get(), [&Reader](const std::u16string& FontKey) { Reader->LoadFont(FontKey); });
  VectorText = Text;
  const TFloatPoint Size = MeasureVectorTextSize(VectorText.Get(), Params.Scale, static_cast<float>(Params.LineSpacing));
  // Each side is rounded up on its own, 100.2 by 30 giving 101 by 30; the other side goes along
  // only for the error.
  return {VectorTextStorePixels(Size.X, Size.Y), VectorTextStorePixels(Size.Y, Size.X)};
}

void VectorTextStoreLoad(TVectorTextStore& Store, const std::u16string& Key, TFileAccessor* Accessor) {
  VectorTextStoreClear(Store);
  Store.Text = Key;
  // Params and SplitGlyphs are filled in place even when no vector text results, so they don't
  // show whether the load succeeded.
  Store.PixelSize = LoadVectorText(Key, Accessor, Store.VectorText, Store.Params, Store.SplitGlyphs);
}

void VectorTextStoreClear(TVectorTextStore& Store) { Store.VectorText = nullptr; }

// Clearing leaves Text as it was, so comparing keys alone would still match an emptied store.
bool VectorTextStoreMatches(const TVectorTextStore& Store, const std::u16string& Key) {
  return Store.VectorText && Store.Text == Key;
}

TFloatPoint VectorTextStoreMeasure(const TVectorTextStore& Store) {
  if (!Store.VectorText) return {0, 0};
  // Measured anew from the current Params and not rounded, unlike PixelSize.
  return MeasureVectorTextSize(Store.VectorText.Get(), Store.Params.Scale, static_cast<float>(Store.Params.LineSpacing));
}

void VectorTextStoreBounds(const TVectorTextStore& Store, TFloatRect& R, double Scale) {
  R = {0, 0, 0, 0};
  if (!Store.VectorText) return;
  VectorTextBounds(*Store.VectorText, R, Scale == 0 ? Store.Params.Scale : Scale,
                   static_cast<float>(Store.Params.LineSpacing));
}

double VectorTextStoreLineHeight(const TVectorTextStore& Store) {
  if (!Store.VectorText) return 0;
  return VectorTextLineHeight(*Store.VectorText, Store.Params.Scale);
}
