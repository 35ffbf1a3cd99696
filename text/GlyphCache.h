#pragma once
// The glyph cache: the outlines of every font key in memory once, shared by all vector texts
// of a show. A font key is a glyph's TGlyphID.Key (face name, ":", style words); the size is
// not part of it, since outlines at other sizes are served by scaling the points. Outlines
// come from a show's glyph-cache streams or from the installed fonts at run time. Every
// lookup and addition happens under GlyphCacheLock, which a holder may enter again.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "foundation/Locks.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/Path.h"
#include "text/TextElement.h"

class TStream;

// One cached glyph: its identity and metrics at Info.GlyphID.Size and its outline at that size.
class TGlyphData : public TRefObject {
 public:
  TGlyphInfo Info;
  TPath Path;
};

// The glyphs of one font key, in insertion order; an index occurs at most once.
class TGlyphCache : public TRefObject {
 public:
  void Dispose() override;
  // The first glyph with Index (Pos its position), nil with Pos -1 when absent.
  TGlyphData* Find(uint16_t Index, int32_t& Pos);
  // Appends a copy of Info and Path; Info's key must be the cache's Key.
  TGlyphData* AddGlyph(const TGlyphInfo& Info, const TPath& Path, int32_t& Pos);
  // Appends an empty glyph.
  TGlyphData* NewGlyph();
  void Clear();
  // Replaces the glyphs and the key with a glyph-cache stream's. Advance and Height, which the
  // stream does not store, are derived as at run time (bearings plus black width, ascent plus
  // descent). A count the rest of the stream cannot hold, a point kind the rasterizer does not
  // know or a number that is not finite raises EStreamReadError, as a short stream does.
  void LoadFromStream(TStream* Stream);

  std::u16string Key;
  std::vector<TRef<TGlyphData>> Glyphs;
};

// The glyph caches of all font keys and the show they belong to.
class TFontCache : public TRefObject {
 public:
  void Dispose() override;
  // The first cache of exactly Key (Pos its position), nil with Pos -1 when absent. Locks.
  TGlyphCache* Find(const std::u16string& Key, int32_t& Pos);
  // Appends Cache and answers its index; the caller holds GlyphCacheLock.
  int32_t Add(TGlyphCache* Cache);
  // Forgets every font and every name tried.
  void Clear();
  // A new glyph cache read from Stream and appended (a key already present is not checked);
  // nothing is appended when the stream is refused (the error passes on).
  TGlyphCache* LoadFont(TStream* Stream);
  // The same, the cache and its glyphs keyed by Key, the name it was asked for, whatever key
  // the stream stores (so that a stream under another name is not read again for every
  // glyph).
  TGlyphCache* LoadFont(TStream* Stream, const std::u16string& Key);
  // True the first time Name is asked since the last Clear: a font's stream is opened once,
  // whether it is there, read or refused. The caller holds GlyphCacheLock.
  bool FirstTry(const std::u16string& Name) { return Tried.insert(Name).second; }
  // Another show: a different Id empties the cache; the same Id keeps it.
  void SetOwner(const std::u16string& Id);

  std::vector<TRef<TGlyphCache>> Fonts;
  std::set<std::u16string> Tried;
  std::u16string Owner;
};

// A glyph of a vector-text line: its font key, index, pen X (pixels at Size) and size.
class TGlyphPointer : public TRefObject {
 public:
  uint16_t Index = 0;
  std::u16string Key;
  int32_t X = 0;
  float Size = 0;
};

// The glyphs of one line of a cached vector text.
class TGlyphLine : public TRefObject {
 public:
  TGlyphPointer* AddGlyph(const std::u16string& Key, uint16_t Index, int32_t X, float Size);
  // Nil outside 0..Count-1.
  TGlyphPointer* GetGlyph(int32_t I) const;
  int32_t Count() const { return static_cast<int32_t>(Glyphs.size()); }

  std::vector<TRef<TGlyphPointer>> Glyphs;
};

// The program's one font cache and its lock, made by InitializeText (nil before).
extern TRef<TFontCache> GlyphFontCache;
extern TRef<TCriticalSection> GlyphCacheLock;
// Makes and releases both (called by InitializeText and FinalizeText).
void MakeGlyphFontCache();
void ReleaseGlyphFontCache();
