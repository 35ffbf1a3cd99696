#pragma once
// The grid navigation bar: a row of skinned buttons laid into one cell of a grid of skin
// pictures, painted into one 32-bit bitmap, repainting only what changed.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/CustomNavBar.h"
#include "imaging/SysBitmap.h"

class TNavBar;

// One loaded skin picture and the grey copies of its parts.
class TBmpCacheItem : public TRefObject {
 public:
  TRef<TSysBitmap> Bitmap;                             // nil when it could not be loaded
  std::map<std::u16string, TRef<TSysBitmap>> Variants;  // four numbers and "G" or "D" -> grey part
};

// The skin pictures of one bar by lower-cased file name, each loaded once.
class TBmpCache : public TRefObject {
 public:
  explicit TBmpCache(TNavBar* Bar) : FBar(Bar) {}
  // The item of FileName, loaded through the bar's OnLoadImage on first use.
  TBmpCacheItem* Get(const std::u16string& FileName);

 private:
  TNavBar* FBar;
  std::map<std::u16string, TRef<TBmpCacheItem>> FItems;
};

// A part of a picture: the bitmap (nil: nothing to paint) and the part's rectangle in it.
struct TNavPart {
  TSysBitmap* Bitmap = nullptr;
  TRect Bounds{};
};

// One cell of the background grid.
class TNavCell : public TRefObject {
 public:
  TRect Rect() const { return TRect{X, Y, X + CellWidth, Y + CellHeight}; }
  TSysBitmap* Picture = nullptr;  // shared with the cache
  TRect Bounds{};
  int32_t X = 0, Y = 0, CellWidth = 0, CellHeight = 0;
};

// The grid's cells, row by row.
class TNavCells : public TRefObject {
 public:
  explicit TNavCells(TNavBar* Bar) : FBar(Bar) {}
  // The cell at column Col and row Row (both from 1), made on first use; nil outside the grid.
  TNavCell* Get(int32_t Col, int32_t Row);

 private:
  TNavBar* FBar;
  std::vector<TRef<TNavCell>> FItems;
};

// One button slot: state, pictures of each state, position and size.
class TNavObject : public TRefObject {
 public:
  TRect Rect() const { return TRect{X, Y, X + SlotWidth, Y + SlotHeight}; }
  uint8_t State = 0;  // 0 normal, 1 hover, 2 pressed, 3 disabled
  TNavPart Button[4], Background[4], Play[4];
  int32_t ButtonWidth = 0, ButtonHeight = 0;  // the normal button bounds' size
  int32_t X = 0, Y = 0, SlotWidth = 0, SlotHeight = 0;
  int32_t Space = 0, ShiftPressed = 0;
  bool GrayNormal = false, GrayDisabled = false, HasPlay = false;
};

// The button slots in use.
class TNavObjects : public TRefObject {
 public:
  explicit TNavObjects(TNavBar* Bar) : FBar(Bar) {}
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  void SetCount(int32_t N);
  TNavObject* Get(int32_t I) { return FItems[static_cast<std::size_t>(I)].Get(); }

 private:
  TNavBar* FBar;
  std::vector<TRef<TNavObject>> FItems;
};

// The default navigation bar.
class TNavBar : public TCustomNavBar {
 public:
  TNavBar();
  void Dispose() override;

  void LoadSkin(TIniFile* Ini, const std::u16string& Folder) override;
  void SetItems(std::span<const int32_t> Values, int32_t Count) override;
  void MouseEvent(int32_t Button, int32_t Shift, int32_t X, int32_t Y, int32_t Kind) override;
  void Update(double Time) override;
  void SetVolume(double) override {}
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
  void SetScale(double) override {}

  // The part Bounds of the picture of Item: the whole picture with Bounds unchanged, or with
  // Grey / GreyDim a grey copy of the part (clipped to the picture; made once) with Bounds
  // becoming (0, 0, w, h). Nil when there is nothing to paint.
  TSysBitmap* GetPart(TBmpCacheItem* Item, TRect& Bounds, bool Grey, bool GreyDim);
  // Joins R into the rectangle waiting for painting.
  void Invalidate(const TRect& R);
  // Paints the waiting rectangle and reports it through OnImageChanged.
  void Repaint();
  void SetState(int32_t Slot, uint8_t State);
  // Counts N more pixels of skin pictures and grey copies; over NavSkinMaxPixels the skin is
  // refused (ENavSkinTooLarge).
  void SpendPicturePixels(int64_t N);

  TRef<TIniFile> Skin;
  std::u16string Folder;
  int32_t Width = 0, Height = 0;
  int32_t ColsCount = 0, RowsCount = 0;
  TRef<TNavCells> Cells;
  TRef<TNavObjects> Objects;
  int32_t LeftOffset = 0, TopOffset = 0, RightOffset = 0, BottomOffset = 0;
  int32_t ObjectsCol = 1, ObjectsRow = 1;
  TRef<TBmpCache> BmpCache;
  int64_t PicturePixels = 0;  // counted by SpendPicturePixels since LoadSkin
  TRect DirtyRect{};
  bool LastPlaying = true;
  bool FirstUpdate = true;
  bool Pressing = false;
  int32_t PressedIndex = -1;
  bool MouseInside = false;
  bool Loaded = false;
  TRef<TStringList> KnownActions;

 private:
  void LayOut();
  void LoadSlot(int32_t Slot, const std::u16string& Action);
  bool HitsSlot(TNavObject* O, int32_t X, int32_t Y) const;
  void MoveRule(int32_t Shift, int32_t X, int32_t Y);
};
