/*
 * Keeps laid-out text as lines of light glyph references, while the outlines and measures sit in
 * the shared GlyphFontCache. Building a text vectorises each line, puts glyphs the cache lacks
 * into it and records font key, index, pen x and size for each glyph. Drawing and measuring go the
 * other way, looking up each reference under GlyphCacheLock. The stream form carries only the
 * text's metrics and the references, never outlines, so a text read back draws only what the cache
 * holds by then.
 */
#include "text/CachedVectorText.h"

#include <cmath>

#include "foundation/Assert.h"
#include "foundation/Locks.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Stream.h"
#include "foundation/StringList.h"
#include "imaging/FontParams.h"
#include "text/Vectorizer.h"
#include "text/LineMetrics.h"
#include "text/StreamChecks.h"

namespace {

// The least bytes one line and one glyph take in a vector-text stream, and one key unit.
constexpr int64_t VectTextLineLeastBytes = 4;
// Pen x 4, size 4, index 2 and key length 4 make 14 bytes, with the key itself empty. With 100
// bytes left, a glyph count of 7 still fits (98 bytes) and 8 does not. A field added to the glyph
// record must be added here too.
constexpr int64_t VectTextGlyphLeastBytes = 14;
constexpr int64_t VectTextKeyUnitBytes = 2;

constexpr char16_t VectTextSubject[] = u"Vector text stream";

int32_t VectTextCount(TStream* Stream, int64_t ItemBytes, const char16_t* What) {
  return ReadFittingCount(Stream, ItemBytes, What, VectTextSubject);
}

float VectTextFinite(TStream* Stream, const char16_t* What) { return ReadFiniteSingle(Stream, What, VectTextSubject); }

// The cached glyph a pointer stands for, or nil; the caller holds GlyphCacheLock.
TGlyphData* VectTextCachedGlyph(const TGlyphPointer* P) {
  // Null is accepted, so callers can pass on the result of a failed line or glyph lookup without
  // testing it first.
  if (!P || !GlyphFontCache) return nullptr;
  int32_t Pos = -1;
  TGlyphCache* Font = GlyphFontCache->Find(P->Key, Pos);
  return Font ? Font->Find(P->Index, Pos) : nullptr;
}

}  // namespace

TCachedVectorText::TCachedVectorText(int32_t Count) {
  // A negative count becomes 0 before it reaches reserve, where the cast to size_t would turn it
  // into a huge number.
  LineCount = Count > 0 ? Count : 0;
  Lines.reserve(static_cast<size_t>(LineCount));
  for (int32_t I = 0; I < LineCount; ++I) Lines.push_back(MakeRef<TGlyphLine>());
}

void TCachedVectorText::Dispose() {
  Lines.clear();
  TVectorText::Dispose();
}

TGlyphLine* TCachedVectorText::GetLine(int32_t Line) const {
  // The bound is the vector's own size, so after Dispose has cleared Lines any index gives null.
  return Line >= 0 && static_cast<size_t>(Line) < Lines.size() ? Lines[static_cast<size_t>(Line)].Get() : nullptr;
}

int32_t TCachedVectorText::GetGlyphCount(int32_t Line) {
  const TGlyphLine* L = GetLine(Line);
  return L ? L->Count() : 0;
}

void TCachedVectorText::GetLineMetrics(int32_t Line, TLineMetrics& M) {
  TLineMetricsBuilder Builder;
  if (const TGlyphLine* L = GetLine(Line)) {
    TEnterGuard Guard(*GlyphCacheLock);
    for (const TRef<TGlyphPointer>& P : L->Glyphs) {
      const TGlyphData* G = VectTextCachedGlyph(P.Get());
      // A glyph missing from the cache is left out, and the remaining glyphs still count at their
      // own pen x.
      if (!G) continue;
      const TGlyphInfo& I = G->Info;
      Builder.Add(P->X, I.LeftBearing, I.BlackWidth, I.RightBearing, I.Ascent, I.Descent);
    }
  }
  // Runs for a missing or empty line as well, with the ascent and descent of the whole text rather
  // than of one line.
  Builder.Finish(M, Metrics.Ascent, Metrics.Descent);
}

void TCachedVectorText::GetGlyphOutline(TPath& Path, int32_t Line, int32_t Glyph) {
  const TGlyphLine* L = GetLine(Line);
  const TGlyphPointer* P = L ? L->GetGlyph(Glyph) : nullptr;
  TEnterGuard Guard(*GlyphCacheLock);
  const TGlyphData* G = VectTextCachedGlyph(P);
  if (!G) {
    Path.Count = 0;
    return;
  }
  // Outlines are stored once per font at one size; others are served by scaling the points.
  // A size of 0 in a stream would make the ratio infinite, so only two real sizes scale.
  const float Cached = G->Info.GlyphID.Size;
  // A pointer of size 24 to a glyph cached at 12 gives R = 2, so the point (3, 5) comes out as (6,
  // 10). P needs no test here, since a glyph is found only for a non-null pointer.
  const float R = P->Size > 0 && Cached > 0 ? P->Size / Cached : 1.0f;
  const int32_t Count = G->Path.Count;
  // Items only grows, so one TPath can serve many glyphs without reallocating. Path.Count, not
  // Items.size(), tells how many points are valid: 20 points put into a path of 50 items leave 50
  // items and a Count of 20.
  if (Path.Items.size() < static_cast<size_t>(Count)) Path.Items.resize(static_cast<size_t>(Count));
  for (int32_t I = 0; I < Count; ++I) {
    const TPathItem& From = G->Path.Items[static_cast<size_t>(I)];
    Path.Items[static_cast<size_t>(I)] = {From.X * R, From.Y * R, From.Kind};
  }
  Path.Count = Count;
}

void TCachedVectorText::GetGlyphInfo(TVectorGlyphInfo& Info, int32_t Line, int32_t Glyph) {
  const TGlyphLine* L = GetLine(Line);
  const TGlyphPointer* P = L ? L->GetGlyph(Glyph) : nullptr;
  // X comes from the pointer, not the cache, so it is set even when the glyph is not cached.
  Info.X = P ? P->X : 0;
  TEnterGuard Guard(*GlyphCacheLock);
  if (const TGlyphData* G = VectTextCachedGlyph(P)) {
    const TGlyphInfo& C = G->Info;
    Info.LeftBearing = C.LeftBearing;
    Info.BlackWidth = C.BlackWidth;
    Info.RightBearing = C.RightBearing;
    Info.Advance = C.Advance;
    Info.Ascent = C.Ascent;
    Info.Descent = C.Descent;
    Info.Height = C.Height;
  }
}

TRef<TCachedVectorText> CreateCachedVectorText(TFontParams& Font, TStringList& Lines) {
  TRef<TVectorizer> Vectorizer = GetVectorizer();
  if (!Vectorizer) return nullptr;
  if (!Vectorizer->IsOutlineFont(Font)) Font.Name = u"Arial";
  TRef<TCachedVectorText> Text = MakeRef<TCachedVectorText>(Lines.GetCount());
  Vectorizer->GetFontMetrics(Text->Metrics, Font);
  // One lock for the whole build, so that no other thread sees a font half filled.
  TEnterGuard Guard(*GlyphCacheLock);
  for (int32_t L = 0; L < Text->LineCount; ++L) {
    const std::u16string Line = Lines.Get(L);
    TRef<TTextElementEx> Element =
        Vectorizer->CreateTextElement(Font, Line, 1, static_cast<int32_t>(Line.size()));
    // A line that yields no element stays in the text with no glyphs, so later lines keep their
    // numbers.
    if (!Element) continue;
    TGlyphLine* Glyphs = Text->GetLine(L);
    const int32_t Count = Element->GetGlyphCount();
    for (int32_t G = 0; G < Count; ++G) {
      TGlyphInfo Info;
      Element->GetGlyphInfo(G, Info);
      int32_t Pos = -1;
      TGlyphCache* FontCache = GlyphFontCache->Find(Info.GlyphID.Key, Pos);
      if (!FontCache) {
        TRef<TGlyphCache> New = MakeRef<TGlyphCache>();
        New->Key = Info.GlyphID.Key;
        GlyphFontCache->Add(New.Get());
        // New goes out of scope at the end of this block while FontCache is still used below, so
        // the code relies on GlyphFontCache holding its own reference.
        FontCache = New.Get();
      }
      // This search overwrites the Pos of the font search, and AddGlyph takes that value, so
      // nothing may change this font's glyphs between the two calls.
      if (!FontCache->Find(Info.GlyphID.Index, Pos)) {
        TPath Path;
        Vectorizer->GetGlyphOutline(Info.GlyphID, Path);
        FontCache->AddGlyph(Info, Path, Pos);
      }
      // The pointer keeps the size asked for even when the outline was cached at another one,
      // which is what lets GetGlyphOutline work out its scale.
      Glyphs->AddGlyph(Info.GlyphID.Key, Info.GlyphID.Index, Info.X, Info.GlyphID.Size);
    }
  }
  return Text;
}

// Fields go out in exactly the order ReadCachedVectorText takes them, so both must change
// together. Writing starts at the stream's current position, while the reader goes back to 0.
void WriteCachedVectorText(TVectorText* Text, TStream* Stream) {
  auto* Cached = dynamic_cast<TCachedVectorText*>(Text);
  VYK_ASSERT(Cached != nullptr, "Only a cached vector text can be written as a vector-text stream");
  const TVectorFontMetrics& M = Cached->Metrics;
  Stream->WriteInt32(static_cast<int32_t>(Cached->Lines.size()));
  Stream->WriteInt32(M.Ascent);
  Stream->WriteInt32(M.Descent);
  Stream->WriteSingle(M.UnderlinePos);
  Stream->WriteSingle(M.UnderlineSize);
  Stream->WriteSingle(M.StrikeOutPos);
  Stream->WriteSingle(M.StrikeOutSize);
  for (const TRef<TGlyphLine>& L : Cached->Lines) {
    Stream->WriteInt32(L->Count());
    for (const TRef<TGlyphPointer>& P : L->Glyphs) {
      Stream->WriteInt32(P->X);
      Stream->WriteSingle(P->Size);
      Stream->WriteWord(P->Index);
      // The length counts UTF-16 units, not bytes, and the key is repeated for each glyph: a key
      // of 5 units makes a record of 14 + 10 = 24 bytes.
      Stream->WriteInt32(static_cast<int32_t>(P->Key.size()));
      Stream->WriteUnicodeStr(P->Key);
    }
  }
}

void ReadCachedVectorText(TRef<TCachedVectorText>& Text, TStream* Stream, const TCachedFontProc& OnFont) {
  Stream->SetPosition(0);
  // Every count is checked against the bytes left before anything is sized from it, so a
  // damaged stream cannot make the reader allocate more than the stream's own size.
  const int32_t LineCount = VectTextCount(Stream, VectTextLineLeastBytes, u"line count");
  // Everything is read into this separate object, and Text is assigned only after the last glyph,
  // so an exception on the way drops the partial result.
  TRef<TCachedVectorText> Read = MakeRef<TCachedVectorText>(LineCount);
  TVectorFontMetrics& M = Read->Metrics;
  M.Ascent = Stream->ReadInt32();
  M.Descent = Stream->ReadInt32();
  M.UnderlinePos = VectTextFinite(Stream, u"the underline position");
  M.UnderlineSize = VectTextFinite(Stream, u"the underline size");
  M.StrikeOutPos = VectTextFinite(Stream, u"the strike-out position");
  M.StrikeOutSize = VectTextFinite(Stream, u"the strike-out size");
  for (const TRef<TGlyphLine>& L : Read->Lines) {
    const int32_t GlyphCount = VectTextCount(Stream, VectTextGlyphLeastBytes, u"glyph count");
    L->Glyphs.reserve(static_cast<size_t>(GlyphCount));
    for (int32_t G = 0; G < GlyphCount; ++G) {
      const int32_t X = Stream->ReadInt32();
      // Finite still lets zero and negative sizes through; GetGlyphOutline draws those at scale 1.
      const float Size = VectTextFinite(Stream, u"a glyph size");
      const uint16_t Index = Stream->ReadWord();
      const int32_t KeyLength = VectTextCount(Stream, VectTextKeyUnitBytes, u"key length");
      std::u16string Key(static_cast<size_t>(KeyLength), u'\0');
      if (KeyLength > 0 && Stream->ReadUnicodeStr(Key, 1, KeyLength) != KeyLength) throw EStreamReadError();
      L->AddGlyph(Key, Index, X, Size);
      // Called once per glyph, so the same key can arrive many times, and calls already made are
      // not undone if a later read throws.
      if (OnFont) OnFont(Key);
    }
  }
  Text = std::move(Read);
}
