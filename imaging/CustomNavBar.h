#pragma once
// The common base of the viewer's navigation bars, and the small never-failing readers of
// parameters out of tree-document values that the bars, the slide objects and the video
// object share: colours, integer pairs, float tuples, font-style flags and sized-text keys;
// plus a hue/saturation/lightness shift of bitmaps (the tint of bar and button images).
// Whatever a reader cannot read yields the caller's default.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/Method.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "foundation/StringList.h"
#include "imaging/Colors.h"
#include "imaging/SysBitmap.h"

class TCustomNavBar;

// The callbacks through which a bar reports to its owner and asks it for pictures and the
// state of the show. OnLoadImage leaves Bitmap nil when the picture cannot be given.
using TNavBarRectEvent = TMethod<void(TCustomNavBar* Sender, const TRect& Rect)>;
using TNavBarIndexEvent = TMethod<void(TCustomNavBar* Sender, int32_t Index)>;
using TNavBarBoolQuery = TMethod<bool()>;
using TNavBarLoadImageEvent =
    TMethod<void(TCustomNavBar* Sender, const std::u16string& FileName, TRef<TSysBitmap>& Bitmap)>;
using TNavBarDoubleQuery = TMethod<double()>;
using TNavBarDoubleEvent = TMethod<void(TCustomNavBar* Sender, double Value)>;
using TNavBarNotifyEvent = TMethod<void(TCustomNavBar* Sender)>;

// The base of the navigation bars: the skin's actions, the buttons shown, the pictures the
// bar paints and the callbacks; the bars add their drawing and input.
class TCustomNavBar : public TRefObject {
 public:
  TCustomNavBar();
  // Releases Actions, Image and ExitImage.
  void Dispose() override;

  // Reads the skin Ini (the bar keeps its reference); picture names are relative to Folder.
  virtual void LoadSkin(TIniFile* Ini, const std::u16string& Folder) = 0;
  // Items becomes the first Count of Values (0 <= Count <= Values.size(), asserted): the
  // indices into Actions of the buttons to show. The bars extend it and rebuild their cells.
  virtual void SetItems(std::span<const int32_t> Values, int32_t Count);
  // Kind 0 move, 1 press, 2 release; Button 1 is the left button; Shift bit 16 the left
  // button held; X, Y in pixels of the bar's bitmap.
  virtual void MouseEvent(int32_t Button, int32_t Shift, int32_t X, int32_t Y, int32_t Kind) = 0;
  // The show's time in milliseconds, once per frame.
  virtual void Update(double Time) = 0;
  virtual void SetVolume(double Volume) = 0;
  virtual void SetWidth(int32_t Width) = 0;
  virtual void SetHeight(int32_t Height) = 0;
  virtual void SetScale(double Scale) = 0;

  TRef<TStringList> Actions;  // the action names the skin offers, filled by LoadSkin
  std::vector<int32_t> Items;  // indices into Actions of the buttons shown, in order
  TRef<TSysBitmap> Image;      // the bar's "A8R8G8B8" picture, made by the bar
  TRef<TSysBitmap> ExitImage;  // the video bar's exit button picture
  double SkinScale = 1;        // the skin's scale
  TNavBarRectEvent OnImageChanged;
  TNavBarRectEvent OnExitImageChanged;
  TNavBarIndexEvent OnAction;
  TNavBarBoolQuery OnIsPlaying;
  TNavBarLoadImageEvent OnLoadImage;
  TNavBarDoubleQuery OnGetDuration;
  TNavBarDoubleEvent OnSeek;
  TNavBarDoubleEvent OnSetVolume;
  TNavBarNotifyEvent OnTogglePause;
  TNavBarBoolQuery OnGetExitHover;
  bool ShowBackground = false;
  int32_t Hue = 0;
};

// The navigation-bar factory: a new bar for a kind text ("video" or empty); nil until the
// viewer installs its factories (a later one keeps the one it found and chains to it).
using TCreateNavBarFunc = TRef<TCustomNavBar> (*)(const std::u16string& Kind);
extern TCreateNavBarFunc CreateNavBar;

using TFloat3 = std::array<float, 3>;
using TFloat4 = std::array<float, 4>;

// True exactly for "1".
bool StrIsOne(std::u16string_view S);
// X with at most 6 decimals, trailing zeros and a bare point removed.
std::u16string FloatToStr6(double X);

// Every parser takes a tree-document item (nil reads as an empty value) and splits its value
// at ",". Exactly two fields, each a decimal integer or, when empty or invalid, the matching
// member of Default; any other number of fields gives Default.
TPoint ParseIntPair(const TIniItem* Item, TPoint Default);
// Exactly three (four) fields, each a float or the matching member of Default; else Default.
TFloat3 ParseFloat3(const TIniItem* Item, const TFloat3& Default);
TFloat4 ParseFloat4(const TIniItem* Item, const TFloat4& Default);
// The colour the value names (ByteStrToARGBDef), as ARGB.
uint32_t ParseColorValue(const TIniItem* Item, uint32_t Default);
// ParseColorValue with Default made opaque; the alpha of the result is dropped.
TFColor ParseColorBytes(const TIniItem* Item, TFColor Default);
// The OR of the TFontParams style bits Bold, Italic, Underline and StrikeOut for fields that
// are exactly "Bold", "Italic", "Underline" and "StrikeOut"; other fields are ignored.
uint8_t ParseFontStyleBits(const TIniItem* Item);
// A GDI colour value 0x00BBGGRR as bytes.
TFColor ColorIntToRGBBytes(int32_t Value);
// Reads a key "TextWithSize:" W ":" H ":" text; the caller matched the 13-character prefix.
// Fields are separated by ":" and spaces at the start of each are skipped; W and H are
// decimal integers (0 when invalid); Rest is everything from the third field's first
// non-space character to the end, colons included. Outputs whose field is absent keep their value.
void ParseSizedText(std::u16string_view Text, int32_t& W, int32_t& H, std::u16string& Rest);

// The hue/saturation/lightness form used by AdjustBitmapHSL: all three run from 0 to 255, the
// hue on a circle of 42.5 per sextant.
void RGBToHSL(int32_t R, int32_t G, int32_t B, int32_t& H, int32_t& S, int32_t& L);
void HSLToRGB(int32_t H, int32_t S, int32_t L, int32_t& R, int32_t& G, int32_t& B);

// Shifts the hue (Hue in degrees, 360 a full turn), saturation and lightness (both in percent,
// clamped) of the pixels of Rect (clipped to the bitmap; right and bottom exclusive) in place;
// alpha is untouched. Nothing when all three are 0 or the bitmap is not "A8R8G8B8". After each
// row the load callback (imaging/FrameworkServices.h) is called with ThrottleArg; false stops.
void AdjustBitmapHSL(TSysBitmap& Bitmap, const TRect& Rect, void* ThrottleArg, int32_t Hue, int32_t Saturation,
                     int32_t Lightness);
