/*
 * Serves glyph outlines by font key and glyph index out of two nested lists: TFontCache::Find
 * picks the TGlyphCache of a key, whose own Find picks the TGlyphData, both by linear scan.
 * LoadFont fills a new TGlyphCache while it is still unlisted and appends it only after the whole
 * stream was read. MakeGlyphFontCache has to run before the lookups, loads and clears, as they
 * dereference GlyphCacheLock to enter it. The pointers handed out carry no reference, so they hold
 * only while the lists keep the objects. TGlyphLine stands apart: its entries name a glyph by key
 * and index and take no lock.
 */
#include "text/GlyphCache.h"

#include <cmath>

#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Stream.h"
#include "text/StreamChecks.h"

TRef<TFontCache> GlyphFontCache;
TRef<TCriticalSection> GlyphCacheLock;

namespace {

// The least bytes one glyph record and one point take in a glyph-cache stream.
constexpr int64_t CachedGlyphLeastBytes = 30;
// A point is two 4-byte coordinates and a 4-byte kind; a glyph record is a 2-byte index, five
// 4-byte metrics, a 4-byte size and a 4-byte point count, 2 + 20 + 4 + 4 = 30. Both values must
// follow the reads in LoadFromStream: too large a value would refuse streams whose glyphs have few
// points.
constexpr int64_t CachedPointLeastBytes = 12;

constexpr char16_t GlyphStreamSubject[] = u"Glyph cache stream";

[[noreturn]] void GlyphStreamRefuse(const std::u16string& Why) { RefuseTextStream(GlyphStreamSubject, Why); }

int32_t GlyphStreamCount(TStream* Stream, int64_t ItemBytes, const char16_t* What) {
  return ReadFittingCount(Stream, ItemBytes, What, GlyphStreamSubject);
}

float GlyphStreamFinite(TStream* Stream, const char16_t* What) { return ReadFiniteSingle(Stream, What, GlyphStreamSubject); }

bool GlyphKindKnown(int32_t Kind) {
  return Kind == PathKindMove || Kind == PathKindLine || Kind == PathKindQuadratic || Kind == PathKindCubic ||
         Kind == PathKindBreak;
}

}  // namespace

// ---- TGlyphCache ------------------------------------------------------------------------

void TGlyphCache::Dispose() {
  Glyphs.clear();
  TRefObject::Dispose();
}

TGlyphData* TGlyphCache::Find(uint16_t Index, int32_t& Pos) {
  TEnterGuard Guard(*GlyphCacheLock);
  for (size_t I = 0; I < Glyphs.size(); ++I) {
    if (Glyphs[I]->Info.GlyphID.Index == Index) {
      Pos = static_cast<int32_t>(I);
      return Glyphs[I].Get();
    }
  }
  Pos = -1;
  return nullptr;
}

// The caller holds GlyphCacheLock across the call: NewGlyph locks only the append, while the
// copies and Pos, the last index, are made after it returned. An index already present is not
// looked for, so the caller asks Find first.
TGlyphData* TGlyphCache::AddGlyph(const TGlyphInfo& Info, const TPath& Path, int32_t& Pos) {
  VYK_ASSERT(Info.GlyphID.Key == Key, "A glyph added to the cache of another font key");
  TGlyphData* Data = NewGlyph();
  Data->Info = Info;
  Data->Path = Path;
  Pos = static_cast<int32_t>(Glyphs.size()) - 1;
  return Data;
}

TGlyphData* TGlyphCache::NewGlyph() {
  TEnterGuard Guard(*GlyphCacheLock);
  Glyphs.push_back(MakeRef<TGlyphData>());
  return Glyphs.back().Get();
}

void TGlyphCache::Clear() {
  TEnterGuard Guard(*GlyphCacheLock);
  Glyphs.clear();
}

void TGlyphCache::LoadFromStream(TStream* Stream) {
  TEnterGuard Guard(*GlyphCacheLock);
  // The old glyphs go before anything is read, so a refused stream leaves the cache empty,
  // possibly with the stream's key already in place. Clear enters the lock a second time, which
  // works because the lock is re-entrant.
  Clear();
  const int32_t GlyphCount = GlyphStreamCount(Stream, CachedGlyphLeastBytes, u"glyph count");
  const int32_t KeyLength = GlyphStreamCount(Stream, 2, u"key length");
  std::u16string NewKey(static_cast<size_t>(KeyLength), u'\0');
  if (KeyLength > 0 && Stream->ReadUnicodeStr(NewKey, 1, KeyLength) != KeyLength) throw EStreamReadError();
  Key = NewKey;
  // Counts were checked against the bytes left, so this reserve is bounded by the stream size.
  // The glyphs join the cache only once all of them were read.
  std::vector<TRef<TGlyphData>> Read;
  Read.reserve(static_cast<size_t>(GlyphCount));
  for (int32_t G = 0; G < GlyphCount; ++G) {
    TRef<TGlyphData> Data = MakeRef<TGlyphData>();
    TGlyphInfo& Info = Data->Info;
    Info.GlyphID.Key = Key;
    Info.GlyphID.Index = Stream->ReadWord();
    Info.LeftBearing = Stream->ReadInt32();
    Info.BlackWidth = Stream->ReadInt32();
    Info.RightBearing = Stream->ReadInt32();
    Info.Ascent = Stream->ReadInt32();
    Info.Descent = Stream->ReadInt32();
    Info.GlyphID.Size = GlyphStreamFinite(Stream, u"a glyph size");
    // Not stored: derived as run-time glyphs carry them, computed wide so no sum overflows.
    const int64_t Advance = int64_t{Info.LeftBearing} + Info.BlackWidth + Info.RightBearing;
    const int64_t Height = int64_t{Info.Ascent} + Info.Descent;
    // With a left bearing of 2147483647 and a black width of 1 the wide sum is 2147483648, one
    // above INT32_MAX; the stream is refused here, as the casts below would change the value.
    if (Advance < INT32_MIN || Advance > INT32_MAX || Height < INT32_MIN || Height > INT32_MAX)
      GlyphStreamRefuse(u"glyph metrics out of range");
    Info.Advance = static_cast<int32_t>(Advance);
    Info.Height = static_cast<int32_t>(Height);
    const int32_t PointCount = GlyphStreamCount(Stream, CachedPointLeastBytes, u"point count");
    Data->Path.Items.resize(static_cast<size_t>(PointCount));
    // Path.Count is kept equal to the size of Items, which was set just before.
    Data->Path.Count = PointCount;
    for (int32_t P = 0; P < PointCount; ++P) {
      TPathItem& Item = Data->Path.Items[static_cast<size_t>(P)];
      Item.X = GlyphStreamFinite(Stream, u"a point coordinate");
      Item.Y = GlyphStreamFinite(Stream, u"a point coordinate");
      Item.Kind = Stream->ReadInt32();
      if (!GlyphKindKnown(Item.Kind)) GlyphStreamRefuse(u"unknown point kind " + IntToStr(Item.Kind));
    }
    Read.push_back(std::move(Data));
  }
  Glyphs = std::move(Read);
}

// ---- TFontCache -------------------------------------------------------------------------

void TFontCache::Dispose() {
  Fonts.clear();
  TRefObject::Dispose();
}

TGlyphCache* TFontCache::Find(const std::u16string& Key, int32_t& Pos) {
  TEnterGuard Guard(*GlyphCacheLock);
  for (size_t I = 0; I < Fonts.size(); ++I) {
    if (Fonts[I]->Key == Key) {
      Pos = static_cast<int32_t>(I);
      return Fonts[I].Get();
    }
  }
  Pos = -1;
  return nullptr;
}

int32_t TFontCache::Add(TGlyphCache* Cache) {
  Fonts.push_back(ShareRef(Cache));
  return static_cast<int32_t>(Fonts.size()) - 1;
}

void TFontCache::Clear() {
  TEnterGuard Guard(*GlyphCacheLock);
  Fonts.clear();
  Tried.clear();
}

TGlyphCache* TFontCache::LoadFont(TStream* Stream) {
  TEnterGuard Guard(*GlyphCacheLock);
  TRef<TGlyphCache> Cache = MakeRef<TGlyphCache>();
  Cache->LoadFromStream(Stream);
  // The list takes a reference of its own, so the cache outlives the local one and the bare
  // pointer returned stays good while the cache is in Fonts.
  Add(Cache.Get());
  return Cache.Get();
}

TGlyphCache* TFontCache::LoadFont(TStream* Stream, const std::u16string& Key) {
  TEnterGuard Guard(*GlyphCacheLock);
  TRef<TGlyphCache> Cache = MakeRef<TGlyphCache>();
  Cache->LoadFromStream(Stream);
  if (Cache->Key != Key) {
    GetLog()->Log(u"Glyph cache stream for \"" + Key + u"\" stores \"" + Cache->Key + u"\"; kept as \"" + Key + u"\"");
    Cache->Key = Key;
    // LoadFromStream gave each glyph the stored key, and AddGlyph asserts that a glyph's key
    // equals the cache's, so the glyphs are renamed together with the cache.
    for (const TRef<TGlyphData>& G : Cache->Glyphs) G->Info.GlyphID.Key = Key;
  }
  Add(Cache.Get());
  return Cache.Get();
}

void TFontCache::SetOwner(const std::u16string& Id) {
  TEnterGuard Guard(*GlyphCacheLock);
  // Leaving early keeps Tried as well as the fonts. For another show both have to go, since a name
  // tried for the old show would otherwise not be tried again in the new one's streams.
  if (Id == Owner) return;
  Owner = Id;
  Clear();
}

// ---- TGlyphLine -------------------------------------------------------------------------

TGlyphPointer* TGlyphLine::AddGlyph(const std::u16string& Key, uint16_t Index, int32_t X, float Size) {
  TRef<TGlyphPointer> P = MakeRef<TGlyphPointer>();
  P->Key = Key;
  P->Index = Index;
  P->X = X;
  P->Size = Size;
  Glyphs.push_back(P);
  return P.Get();
}

TGlyphPointer* TGlyphLine::GetGlyph(int32_t I) const {
  return I >= 0 && static_cast<size_t>(I) < Glyphs.size() ? Glyphs[static_cast<size_t>(I)].Get() : nullptr;
}

void MakeGlyphFontCache() {
  if (!GlyphCacheLock) GlyphCacheLock = MakeRef<TCriticalSection>();
  if (!GlyphFontCache) GlyphFontCache = MakeRef<TFontCache>();
}

// Nothing may be inside a guard or call into the caches from here on, because their methods enter
// GlyphCacheLock without testing it for nil.
void ReleaseGlyphFontCache() {
  GlyphFontCache = nullptr;
  GlyphCacheLock = nullptr;
}
