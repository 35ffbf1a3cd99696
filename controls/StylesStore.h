#pragma once
// The style store: one parsed style text per palette (light or dark). Controls ask it for a
// state of a style section at their DPI scale and get a TStyleState: its colours, its font
// record and, on demand, the generator of its box images. Colours in the text are "#RRGGBB"
// (optionally ",alpha"), positions between the palette's "min" and "max" colours, or names of
// palette keys. The built-in text (resource "STYLES") is used unless a "styles.txt" is found.
#include <cstdint>
#include <vector>

#include "controls/StageGenerator.h"
#include "controls/VectorIcons.h"
#include "foundation/IniFile.h"
#include "foundation/List.h"
#include "foundation/ObjMap.h"
#include "foundation/Ref.h"
#include "imaging/FontParams.h"

class TStylesStore;
class TStyleState;

// The states of one style section (the section found for its name).
class TStyleItem : public TRefObject {
 public:
  TStyleItem(TStylesStore* AStore, const TByteString& AName, TIniSection* ASection);
  void Dispose() override;
  // The state StateName at Scale (see TStylesStore::GetState).
  TStyleState* GetState(std::u16string_view StateName, float Scale);

  TByteString Name;
  TStylesStore* Store;
  TIniSection* Section;
  // The styled controls' own styles of this section (one reference each, released with the
  // item), made on first use.
  TRef<TList> CustomStyles;
};

// One state of a section at one scale: colours, font, and the box generator.
class TStyleState : public TRefObject {
 public:
  TStyleState(TStylesStore* AStore, float AScale, TIniObject* ASource);
  void Dispose() override;
  // The generator's view of W x H (the generator made on first use); nil for a state that
  // draws no box.
  TRef<TStageView> GetStage(int32_t W, int32_t H);
  // Makes the box generator: the scale must be set ("TStyleState.Scale=0") and the type a box.
  void CreateGenerator();
  // With a state: View becomes its view of W x H; false when it already was. Without one:
  // View is released (true) unless it was nil (false).
  static bool UpdateView(TStyleState* State, TRef<TStageView>& View, int32_t W, int32_t H);

  TStylesStore* Store;
  float Scale;
  TIniObject* Source;
  uint32_t FrameColor = 0;
  uint32_t BackColour = 0;
  uint32_t TextColour = 0;
  TFontParams Font;
  uint8_t Typ = 0;  // 0 box, 1 9patch
  TRef<TBoxGenerator> Generator;
};

// Finds the section that serves a style name (the light palette maps the buttons' names).
using TStyleSectionLookup = TIniSection* (*)(TStylesStore* Store, const TByteString& Name);
extern TStyleSectionLookup StyleSectionLookupHook;
// Installs the lookup of the toolkit: light palette "btn" -> "light_btn", "spdbtn" ->
// "light_spdbtn"; a missing section -> [default].
void InstallStyleSectionLookup();

// The most palette names one colour may pass through before it resolves.
constexpr int32_t StyleNameChainLimit = 64;

// The parsed style text of one palette.
class TStylesStore : public TRefObject {
 public:
  // Parses the text of Stream (nil: none); PaletteName is "lightcolors" or "darkcolors".
  TStylesStore(TStream* Stream, std::u16string_view PaletteName);
  void Dispose() override;

  // Per channel min + nearest((max - min) x X) in single precision, clamped to 0..255.
  uint32_t PaletteColor(float X) const;
  // A colour text: empty gives Default; "#..." a colour; a number a palette position; else
  // the palette key of that name, read the same way (a name met twice, or more names than
  // StyleNameChainLimit, gives Default).
  uint32_t ParseColor(const TByteString& Text, uint32_t Default) const;
  // The palette's value of Key, or Key itself when the palette lacks it, through ParseColor.
  uint32_t ReadColor(const TByteString& Key, uint32_t Default) const;
  TStyleItem* GetItem(const TByteString& Name);
  TStyleState* GetState(const TByteString& Section, std::u16string_view StateName, float Scale);
  // The icon Name of [icons] in W x H, or nil.
  TRef<TImage> RenderIcon(std::u16string_view Name, int32_t W, int32_t H, uint32_t Colour, int32_t Angle);
  bool IsDark() const { return FIsDark != 0; }
  // The state a state object stands for at Scale, made on first request.
  TStyleState* StateOf(TIniObject* R, float Scale);
  // The state object Name of Section: an alias key, else the object itself; nil when none.
  TIniObject* FindStateObject(TIniSection* Section, std::u16string_view Name) const;

  TRef<TIniFile> Ini;
  TObjMap Items;
  TIniSection* Palette = nullptr;
  TIniSection* DefaultSection = nullptr;
  TIniObject* DefState = nullptr;
  std::vector<TRef<TStyleState>> States;
  uint32_t MinColour = 0;
  uint32_t MaxColour = 0;
  uint32_t TextColour = 0;
  uint32_t BackColour = 0;
  TFontParams DefaultFont;
  TRef<TVectorIcon> IconRenderer;
  uint32_t Ramp[256] = {};

 private:
  // Text read as a colour, NamesMet palette names having led to it.
  uint32_t ResolveColor(TByteString Text, uint32_t Default, int32_t NamesMet) const;
  uint32_t ResolveIconColour(const TByteString& Text, uint32_t Default) { return ReadColor(Text, Default); }
  uint8_t FIsDark = 0;
};

// The store of Palette (0 light, 1 dark), loaded on the first request; a load is tried only
// once. Nil (after the assertion "\"styles.txt\" not found!") when no text could be had.
TStylesStore* GetStylesStore(int32_t Palette);
// Releases both stores (shutdown); the next request loads again.
void ReleaseStylesStores();
