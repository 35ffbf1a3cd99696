#pragma once
// Nine-part buttons: a button set describes, for the normal, hover and pressed states, an
// image cut into four corners, four edges and a centre ("btn.ini"), so that a button of any
// width is composed from one design without distorting its corners. A TButtonProducer holds
// one set (read from its "btn.ini" or written for a button theme) and composes the image of
// a state at a width; TButtonProducerHost keeps the producers of one show by name.
#include <array>
#include <cstdint>
#include <string>

#include "foundation/IniFile.h"
#include "foundation/List.h"
#include "foundation/Method.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "foundation/Stream.h"
#include "imaging/Colors.h"
#include "imaging/Image.h"
#include "imaging/VectorText.h"

class TFileAccessor;

// One part: the image it is cut from and its rectangle there (right and bottom exclusive).
struct TBtnIniString {
  std::u16string Name;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
};

// The parts of one state, in this order.
enum TBtnPart : int32_t {
  bpLeftTop = 0,
  bpTop = 1,
  bpRightTop = 2,
  bpRight = 3,
  bpRightBottom = 4,
  bpBottom = 5,
  bpLeftBottom = 6,
  bpLeft = 7,
  bpCenter = 8,
};
inline constexpr int32_t BtnPartCount = 9;
using TBtnIniSection = std::array<TBtnIniString, BtnPartCount>;

// Texture filtering a button asks for.
inline constexpr uint8_t BtnFilterNearest = 0;
inline constexpr uint8_t BtnFilterBilinear = 1;
inline constexpr uint8_t BtnFilterDefault = 2;

// What a button set says: the parts of the three states (0 normal, 1 hover, 2 pressed) and
// the caption settings the button object reads.
struct TBtnIniFile {
  std::array<TBtnIniSection, 3> States{};
  TFColor TextColor{0, 0, 0};
  float BtnOffset = 0;
  float BtnMinWidth = 0;
  uint8_t Filtering = BtnFilterDefault;
  // The size every state image must have: where the normal Right part ends and where the
  // normal Bottom part ends.
  int32_t NormalWidth = 0;
  int32_t NormalHeight = 0;
};

// Loads a part image by name (nil: none).
using TButtonLoadImageMethod = TMethod<TRef<TImage>(const std::u16string& Name)>;
// Asked after every row composed; setting Cancel skips the rest.
using TButtonProgressMethod = TMethod<void(TRefObject* Sender, bool& Cancel)>;

// Composes button images of one button set or theme.
class TButtonProducer : public TRefObject {
 public:
  // Releases the state images and the text producer.
  void Dispose() override;

  // Reads a "btn.ini" text from Stream as the set Name.
  void LoadFromIni(TStream* Stream, const std::u16string& Name);
  // Fills Ini from a button-set document; the number and list keys of "TextParams" are made
  // in it when missing.
  void ReadIni(TIniFile& Doc);
  // Loads a theme text: the state images come from Accessor under "CustomBtn:" + state + ":"
  // + ThemeText, and the description cuts each at the theme's margins.
  void LoadTheme(const std::u16string& ThemeText, TFileAccessor* Accessor);
  // The image of State (0 to 2) at Width, shifted in hue, saturation and lightness; a state
  // image that is missing or of another size gives the "Incorrect Image: " card; nil for a
  // size no bitmap may have (logged).
  TRef<TImage> Produce(int32_t State, bool IsTheme, int32_t Width, int32_t Hue, int32_t Saturation,
                       int32_t Lightness);
  // The name Produce gives its result.
  std::u16string ResultName(int32_t State, int32_t Width, int32_t Hue, int32_t Saturation, int32_t Lightness) const;

  TBtnIniFile Ini;
  std::u16string Name;
  TRef<TTextProducer> TextProducer;
  bool Loaded = false;
  std::array<TRef<TImage>, 3> StateImages;
  TButtonLoadImageMethod LoadImage;
  TButtonProgressMethod Progress;

 private:
  // The text on opaque blue in opaque yellow, default font, scale 1, named after the text.
  TRef<TImage> MakeTextCard(const std::u16string& Text);
  TRef<TImage> Compose(int32_t State, bool IsTheme, int32_t Width, int32_t Hue, int32_t Saturation,
                       int32_t Lightness);
};

// The producers of one show.
class TButtonProducerHost : public TRefObject {
 public:
  TButtonProducerHost();
  void Dispose() override;
  // The last producer named Name; nil when there is none.
  TRef<TButtonProducer> Find(const std::u16string& Name);
  // Find, else a new, unloaded one (its name is set by loading) that gets the host's two
  // methods.
  TRef<TButtonProducer> FindOrCreate(const std::u16string& Name);

  TRef<TList> Producers;
  TButtonLoadImageMethod LoadImage;
  TButtonProgressMethod Progress;
};
