#pragma once
// TListTheme: how the items of a frame list look: their inner margins, their font for each
// state and the background of active and selected items, runs of adjacent highlighted items
// outlined as one block. One theme per style store, kept among the custom styles of the
// style section "list"; GetListTheme finds it there or makes it through ListThemeFactory.
#include <cstdint>

#include "appframe/DrawSurface.h"
#include "controls/ControlStyles.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "imaging/Colors.h"
#include "imaging/FontParams.h"

class TFrameDevice;

// Bits of an item state: the active item, a selected item.
enum : int32_t { lisActive = 1, lisSelected = 2 };

// Inner margins of an item, in pixels.
struct TListMargins {
  int32_t Left = 6;
  int32_t Top = 3;
  int32_t Right = 6;
  int32_t Bottom = 3;
  bool operator==(const TListMargins&) const = default;
};

// The look of a list's items, read from a window's control styles.
class TListTheme : public TRefObject {
 public:
  // Keeps Styles (one reference of its own), the margins 6, 3, 6, 3 and the styles' TextFrame as FrameColor.
  explicit TListTheme(TControlStyles* AStyles);

  TRef<TControlStyles> Styles;
  TListMargins Margins;  // at 96 DPI
  uint32_t FrameColor = 0;

  // The font of an item in State (lis... bits) and its outline colour; true when the
  // background is painted.
  bool ItemColors(bool Focused, bool Enabled, int32_t State, TFontParams& Font, TFColor& Frame);
  // ItemColors without the outline colour.
  virtual void GetItemFont(bool Focused, bool Enabled, int32_t State, TFontParams& Font);
  // Fills Rect with the item's background and outlines it (see ListTheme.cpp); PrevState and
  // NextState are the states of the neighbours (0 for none).
  virtual void PaintItem(bool Focused, bool Enabled, int32_t State, int32_t PrevState, int32_t NextState,
                         TDrawSurface* Canvas, const TRect& Rect);
  // The margins scaled by Scale (rounded to the nearest).
  TListMargins ScaledMargins(double ScaleX, double ScaleY) const;
  // Margin top + bottom (scaled by the styles) + the height of a line of text in TextFont
  // laid out on Device; the margins alone without a device.
  int32_t ItemHeight(TFrameDevice* Device);
};

// Makes the theme of a style store.
using TListThemeFactory = TListTheme* (*)(TControlStyles* Styles);
// Nil until InitializeControls sets it to CreateListTheme.
extern TListThemeFactory ListThemeFactory;
// A new TListTheme (the caller's reference).
TListTheme* CreateListTheme(TControlStyles* Styles);
// The theme among the custom styles of Styles' item "list", made through ListThemeFactory
// (or CreateListTheme when the hook is nil) and added there when missing. Nil without styles.
// The list of custom styles holds the reference; take one of your own to keep it.
TListTheme* GetListTheme(TControlStyles* Styles);
