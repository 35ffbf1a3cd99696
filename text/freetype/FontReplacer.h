#pragma once
// Font substitution: splits a text into runs and names for each the font that draws it, the
// requested font where it covers the characters, else the first face of a fixed fallback
// list that does, else the installed face fontconfig names for the character, at a size whose
// ascent matches the requested font's. Coverage comes from fontconfig's charset of each face,
// confirmed by shaping where the charset does not vouch.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "appframe/TextServices.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/FontParams.h"
#include "text/FontCoverage.h"

// A run offered to a listener: Text[Index .. Index+Count-1] (1-based) in Font; Found false when
// no known font covers it (Font is then the requested one). Accept says whether it is taken.
using TTextRunEvent = std::function<void(std::u16string_view Text, int32_t Index, int32_t Count,
                                         const TFontParams& Font, bool Found, bool& Accept)>;

// One known font: its coverage and the last size match.
class TFontItem : public TRefObject {
 public:
  bool VariablePitch = true;
  TRef<TFontUnicodeChars> Coverage[4];  // per style slot (regular, bold, italic, bold italic)
  TFontParams Font;                      // the face, size and style it was made for
  uint16_t DefaultChar = 0;               // the missing glyph's character and glyph
  uint16_t DefaultGlyph = 0;
  uint8_t MatchedStyle = 0;
  TFontMetrics MatchedMetrics;
  double MatchedSize = 0;
  bool Ready = false;

  // Fills each slot's coverage from the charset of the face fontconfig matches for that
  // slot's style (sets are shared by face file).
  void BuildCoverage();
  // Leading code units of Text[Index .. Index+Count-1] the item draws in slot Slot.
  int32_t CountCovered(int32_t Slot, std::u16string_view Text, int32_t Index, int32_t Count);
  // The size in points at which this face's ascent first exceeds Target's (one-entry cache).
  double MatchSize(const TFontMetrics& Target, const TFontParams& Requested, int32_t DPI);
};

class TFontReplacer : public TRefObject {
 public:
  // The most characters whose installed face is remembered; more start the memory afresh.
  static constexpr size_t MaxInstalledAnswers = 65536;

  TFontReplacer();
  // The item of Font's face name, or nil.
  TRef<TFontItem> FindItem(const TFontParams& Font);
  // The item of Font's face name, made and prepared when missing (appended to the fallbacks
  // when asked); nil when the font cannot be opened.
  TRef<TFontItem> FindOrAddItem(const TFontParams& Font, bool AddToFallbacks);
  // Delivers the runs of Text[Index .. Index+Count-1] to Event, left to right in text order.
  void Substitute(std::u16string_view Text, int32_t Index, int32_t Count, const TFontParams& Font,
                  const TTextRunEvent& Event);
  // Adds the fallback list's faces that fontconfig has, preferring the CJK face of the
  // user's language (GetSysLocale).
  void BuildFallbackList();
  const std::vector<TRef<TFontItem>>& Fallbacks() const { return FFallbacks; }
  int32_t DPI;

 protected:
  void Dispose() override;

 private:
  void EmitRun(std::u16string_view Text, int32_t Index, int32_t Count, TFontItem* Item, const TFontParams& Font,
               bool& Accept);
  void SubstituteRange(std::u16string_view Text, int32_t First, int32_t Last, TFontItem* Item,
                       const TFontParams& Font, bool FirstLevel);
  // Text[First .. Last], which no face of the list covers: each run goes to the installed face
  // that covers its first character, the rest out as uncovered.
  void SubstituteInstalled(std::u16string_view Text, int32_t First, int32_t Last, const TFontParams& Font);
  // The item of the installed face fontconfig names for CodePoint (nil: none), asked once per
  // character while the answers kept stay under MaxInstalledAnswers.
  TRef<TFontItem> InstalledItem(uint32_t CodePoint);
  int32_t FallbackIndex(TFontItem* Item) const;

  std::unordered_map<std::u16string, TRef<TFontItem>> FNames;
  std::vector<TRef<TFontItem>> FFallbacks;
  std::unordered_map<uint32_t, TRef<TFontItem>> FInstalled;
  std::recursive_mutex FLock;
  TTextRunEvent FOnRun;
};

// The fallback faces in list order, for the user's language (the primary and sub-language
// of a Windows locale id).
std::vector<std::u16string> FallbackFaces(int32_t PrimaryLanguage, int32_t SubLanguage);

// The replacer (nil outside InitializeFreeTypeText .. FinalizeFreeTypeText).
TFontReplacer* FontReplacer();
void MakeFontReplacer();
void ReleaseFontReplacer();
