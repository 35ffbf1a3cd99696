/*
 * Paints a grid of tiled skin pictures, with a row of button slots inside one of its cells, into a
 * 32-bit bitmap. LoadSkin reads the grid and must succeed before SetItems can load the slots, lay
 * everything out and paint. Mouse events and Update change slot states and gather the touched
 * areas in DirtyRect; Repaint redraws that rectangle, empties it and reports it. Cells and slots
 * hold bare pointers to bitmaps owned by the picture cache, so the three are replaced together.
 */
#include "viewer/NavBar.h"

#include <algorithm>

#include "appframe/DrawRect.h"
#include "foundation/Assert.h"
#include "foundation/CaseMapping.h"
#include "foundation/IniFile.h"
#include "foundation/NumberText.h"
#include "foundation/StringList.h"
#include "foundation/StringUtils.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmapUtils.h"
#include "viewer/BarRects.h"
#include "viewer/NavSkin.h"

namespace {

using namespace NavSkinKeys;

// Blends the W x H block of Src at (SX, SY) over Dst at (X, Y), limited to Clip.
void GridBlendClipped(TSysBitmap& Dst, int32_t X, int32_t Y, int32_t W, int32_t H, TSysBitmap& Src, int32_t SX,
                      int32_t SY, const TRect& Clip) {
  TRect Part;
  // Cutting the left or top edge moves the source start by the same amount: with X = 10, Clip.Left
  // = 14 and SX = 0, reading starts at source column 4.
  if (!DrawIntersect(Part, TRect{X, Y, X + W, Y + H}, Clip)) return;
  BlendOver32(Dst, Part.Left, Part.Top, Part.Right - Part.Left, Part.Bottom - Part.Top, Src, SX + Part.Left - X,
              SY + Part.Top - Y);
}

// A size the skin gives: negative counts 0, above the limit the skin is refused.
int32_t GridSkinSize(int64_t V) {
  V = std::max<int64_t>(V, 0);
  CheckSkinLimit(V, NavSkinMaxSide);
  return static_cast<int32_t>(V);
}

// An offset or a shift the skin gives, held to the bitmap limit either way.
int32_t GridSkinOffset(int32_t V) {
  // Widened before the sign change, because negating the smallest 32-bit value would overflow.
  CheckSkinLimit(V < 0 ? -static_cast<int64_t>(V) : V, NavSkinMaxSide);
  return V;
}

std::u16string GridStateKey(const std::u16string_view (&Format)[2], int32_t State) {
  return std::u16string(Format[0]) + std::u16string(StateNames[State]) + std::u16string(Format[1]);
}

}  // namespace

// ---- TBmpCache, TNavCells, TNavObjects -------------------------------------------------

TBmpCacheItem* TBmpCache::Get(const std::u16string& FileName) {
  // File names that differ only in case share one entry, and so one bitmap.
  const std::u16string Key = StrLower(FileName);
  auto It = FItems.find(Key);
  if (It != FItems.end()) return It->second.Get();
  TRef<TBmpCacheItem> Item(new TBmpCacheItem);
  // An empty name or a failed load still yields an item, with a null Bitmap. It is stored like the
  // others, so a missing picture is requested once and not for each state that names it.
  if (!FileName.empty()) {
    VYK_ASSERT(FBar->OnLoadImage, "TNavBar: no OnLoadImage");
    TRef<TSysBitmap> Bitmap;
    FBar->OnLoadImage(FBar, SkinFilePath(FBar->Folder, FileName), Bitmap);
    // The bar paints with 32-bit blending, so a bitmap of another pixel size is treated as not
    // loaded.
    if (Bitmap && Bitmap->GetBytesPerPixel() == 4) {
      // Counted before the item is stored: when the limit is passed, the exception leaves no entry
      // behind.
      FBar->SpendPicturePixels(int64_t{Bitmap->Width()} * Bitmap->Height());
      Item->Bitmap = std::move(Bitmap);
    }
  }
  // Taken before the move below empties Item; the map then owns the object.
  TBmpCacheItem* Result = Item.Get();
  FItems.emplace(Key, std::move(Item));
  return Result;
}

// Cells lie row by row in one vector: with 3 columns, column 2 of row 2 is at (2 - 1) * 3 + (2 -
// 1) = 4. The index depends on the column count, so a new grid size needs a new TNavCells, which
// LoadSkin makes.
TNavCell* TNavCells::Get(int32_t Col, int32_t Row) {
  const int32_t Cols = FBar->ColsCount, Rows = FBar->RowsCount;
  if (Col < 1 || Col > Cols || Row < 1 || Row > Rows) return nullptr;
  const std::size_t Count = static_cast<std::size_t>(Cols) * static_cast<std::size_t>(Rows);
  if (FItems.size() != Count) FItems.resize(Count);
  TRef<TNavCell>& Cell = FItems[static_cast<std::size_t>((Row - 1) * Cols + (Col - 1))];
  if (!Cell) Cell.Reset(new TNavCell);
  return Cell.Get();
}

// Slots that already exist are kept with their State, since LoadSlot does not reset it; only added
// places get new objects.
void TNavObjects::SetCount(int32_t N) {
  FItems.resize(static_cast<std::size_t>(std::max(N, 0)));
  for (TRef<TNavObject>& O : FItems)
    if (!O) O.Reset(new TNavObject);
}

// ---- TNavBar ---------------------------------------------------------------------------

TNavBar::TNavBar()
    : Cells(new TNavCells(this)), Objects(new TNavObjects(this)), BmpCache(new TBmpCache(this)),
      KnownActions(new TStringList) {
  for (std::u16string_view Name : NavSkinKeys::KnownActions) KnownActions->Add(std::u16string(Name));
  KnownActions->SetSorted(true);
}

// Cells and slots point into the cache's bitmaps without owning them, so they are released before
// the cache.
void TNavBar::Dispose() {
  Cells = nullptr;
  Objects = nullptr;
  BmpCache = nullptr;
  KnownActions = nullptr;
  Skin = nullptr;
  TCustomNavBar::Dispose();
}

// Loaded stays false until the whole skin has been read. If an exception ends the load early,
// SetItems and Repaint see that and leave the half-read grid alone.
void TNavBar::LoadSkin(TIniFile* Ini, const std::u16string& AFolder) {
  VYK_ASSERT(Ini, "TNavBar.LoadSkin: no skin");
  Skin = ShareRef(Ini);
  Folder = AFolder;
  Loaded = false;
  Image = nullptr;
  DirtyRect = TRect{};
  // The old cells and slots go before the old cache, whose bitmaps they point to. The pixel count
  // starts again with the new cache.
  Cells.Reset(new TNavCells(this));
  Objects.Reset(new TNavObjects(this));
  BmpCache.Reset(new TBmpCache(this));
  PicturePixels = 0;
  Actions->Clear();
  if (TSectionList* Sections = Ini->Sections()) {
    for (int32_t I = 0; I < Sections->GetCount(); ++I) {
      const std::u16string Name = TrimSpaces(TIniItem::GetKey(Sections->GetSection(I)));
      // The start of the section name is compared in upper case, so ActionPrefix must itself be
      // upper case. The size test comes first and skips names shorter than the prefix.
      if (Name.size() < ActionPrefix.size() || StrUpper(Name.substr(0, ActionPrefix.size())) != ActionPrefix) continue;
      const std::u16string Action = Name.substr(ActionPrefix.size());
      // Sections for unknown actions are ignored. The values given to SetItems are indices into
      // this Actions list.
      if (KnownActions->IndexOf(Action) >= 0) Actions->Add(Action);
    }
  }
  ColsCount = std::max(Ini->ReadInteger(NavSkinKeys::Common, NavSkinKeys::ColsCount, 0), 0);
  RowsCount = std::max(Ini->ReadInteger(NavSkinKeys::Common, NavSkinKeys::RowsCount, 0), 0);
  // Both counts are checked before the first Cells->Get, which allocates a place for each cell of
  // the grid.
  CheckSkinLimit(ColsCount, NavSkinMaxCount);
  CheckSkinLimit(RowsCount, NavSkinMaxCount);
  CheckSkinLimit(std::max(Ini->ReadInteger(NavSkinKeys::Objects, NavSkinKeys::Count, 0), 0), NavSkinMaxCount);
  int32_t* OffsetFields[4] = {&LeftOffset, &TopOffset, &RightOffset, &BottomOffset};
  for (int32_t I = 0; I < 4; ++I)
    *OffsetFields[I] = GridSkinOffset(Ini->ReadInteger(CellWithObjects, NavSkinKeys::Offsets[I], 0));
  const std::vector<std::u16string> CellItems = SplitSkinList(SkinText(*Ini, CellWithObjects, NavSkinKeys::Cell));
  if (CellItems.size() != 2) throw ENavSkinError(u"Incorrect number of parameters in field \"Cell\"");
  // Text that is not a number counts as 1. A position outside the grid is accepted: LayOut then
  // finds no cell and places the slots from the bitmap's corner.
  ObjectsCol = StringToIntDef(CellItems[0], 1);
  ObjectsRow = StringToIntDef(CellItems[1], 1);
  for (int32_t R = 1; R <= RowsCount; ++R) {
    for (int32_t C = 1; C <= ColsCount; ++C) {
      // The column comes first: the cell in column 2 of row 1 is read from [Cell(2:1)].
      const std::u16string Section = u"Cell(" + IntToStr(C) + u":" + IntToStr(R) + u")";
      const std::vector<std::u16string> Items = SplitSkinList(SkinText(*Ini, Section, NavSkinKeys::Bounds));
      if (Items.size() != 4)
        throw ENavSkinError(u"Incorrect number of parameters in field \"Bounds\" in [" + Section + u"]");
      TNavCell* Cell = Cells->Get(C, R);
      Cell->Bounds = SkinItemsRect(Items);
      // The cache keeps ownership. When the picture could not be loaded this is null: the cell
      // still takes up its size but is not painted.
      Cell->Picture = BmpCache->Get(SkinText(*Ini, Section, Texture))->Bitmap.Get();
      // Edges 10 and 50 give 40. The difference is taken in 64 bits so that distant edges cannot
      // overflow, and reversed edges give 0.
      Cell->CellWidth = GridSkinSize(int64_t{Cell->Bounds.Right} - Cell->Bounds.Left);
      Cell->CellHeight = GridSkinSize(int64_t{Cell->Bounds.Bottom} - Cell->Bounds.Top);
    }
  }
  Loaded = true;
}

// Grey copies are cached in the item by requested bounds and kind, so slots sharing a picture part
// share the copy. Grey wins when both flags are set. Bounds is input and output: callers must use
// the returned value with the returned bitmap.
TSysBitmap* TNavBar::GetPart(TBmpCacheItem* Item, TRect& Bounds, bool Grey, bool GreyDim) {
  if (!Item || !Item->Bitmap) return nullptr;
  if (!Grey && !GreyDim) return Item->Bitmap.Get();
  // Built from Bounds before it is rewritten below; grey bounds of 0, 0, 40, 30 give "0,0,40,30G".
  const std::u16string Key = IntToStr(Bounds.Left) + u"," + IntToStr(Bounds.Top) + u"," + IntToStr(Bounds.Right) +
                             u"," + IntToStr(Bounds.Bottom) + (Grey ? u"G" : u"D");
  auto It = Item->Variants.find(Key);
  if (It == Item->Variants.end()) {
    TSysBitmap& Source = *Item->Bitmap;
    TRect Part;
    TRef<TSysBitmap> Copy;
    // With a picture 100 pixels wide, bounds from 80 to 120 give a copy 20 wide. Bounds wholly
    // outside store a null copy, so the same request is not worked out again.
    if (DrawIntersect(Part, Bounds, TRect{0, 0, Source.Width(), Source.Height()})) {
      const int32_t W = Part.Right - Part.Left, H = Part.Bottom - Part.Top;
      // Spent before the bitmap is created, so a skin over the limit is refused before the memory
      // is taken.
      SpendPicturePixels(int64_t{W} * H);
      Copy = CreateDirectSysBitmap(W, H, PixelFormatA8R8G8B8);
      Copy->CopyFrom(TRect{0, 0, W, H}, Source, TPoint{Part.Left, Part.Top}, 0);
      if (Grey) GrayscaleBitmap32(Copy.Get());
      else GrayscaleDim32(Copy.Get());
    }
    It = Item->Variants.emplace(Key, std::move(Copy)).first;
  }
  TSysBitmap* Result = It->second.Get();
  // The copy holds just the part, so its rectangle now starts at the origin.
  Bounds = Result ? TRect{0, 0, Result->Width(), Result->Height()} : TRect{};
  return Result;
}

// Reads the normal state first, because its bounds and files are the defaults for each state that
// lacks its own. GetPart then turns each entry into a bitmap and a rectangle within it.
void TNavBar::LoadSlot(int32_t Slot, const std::u16string& Action) {
  TIniFile& Ini = *Skin;
  TNavObject* O = Objects->Get(Slot);
  const std::u16string ObjSection = std::u16string(ObjectSection) + IntToStr(Slot + 1);
  O->ShiftPressed = GridSkinOffset(Ini.ReadInteger(ObjSection, NavSkinKeys::ShiftPressed, 0));
  O->GrayNormal = Ini.ReadBool(ObjSection, NavSkinKeys::GrayNormal, false);
  O->GrayDisabled = Ini.ReadBool(ObjSection, NavSkinKeys::GrayDisabled, false);
  O->Space = GridSkinOffset(Ini.ReadInteger(ObjSection, NavSkinKeys::Space, 0));
  const std::u16string Section = std::u16string(ActionSection) + Action;
  const std::u16string BtnFile = std::u16string(BtnFilePrefix), BgFile = std::u16string(BgFilePrefix);
  const std::u16string Play(PlaySuffix);
  const std::u16string NormalBtnBounds = SkinText(Ini, Section, GridStateKey(BtnBoundsFormat, 0));
  const std::u16string NormalBgBounds = SkinText(Ini, Section, GridStateKey(BgBoundsFormat, 0));
  const std::u16string NormalBtnFile = SkinText(Ini, Section, BtnFile + u"Normal");
  const std::u16string NormalPlayFile = SkinText(Ini, Section, BtnFile + u"Normal" + Play);
  const std::u16string NormalBgFile = SkinText(Ini, Section, BgFile + u"Normal");
  // The normal state's key decides for all four states; without it the Play pictures are neither
  // loaded nor painted.
  O->HasPlay = SkinHasKey(Ini, Section, BtnFile + u"Normal" + Play);
  const TRect NormalButton = SkinBoundsFromText(NormalBtnBounds);
  const TRect NormalBackground = SkinBoundsFromText(NormalBgBounds);
  // Sizes come from the normal state alone, so hovering or pressing cannot change the layout.
  O->ButtonWidth = GridSkinSize(int64_t{NormalButton.Right} - NormalButton.Left);
  O->ButtonHeight = GridSkinSize(int64_t{NormalButton.Bottom} - NormalButton.Top);
  O->SlotWidth = GridSkinSize(int64_t{NormalBackground.Right} - NormalBackground.Left);
  O->SlotHeight = GridSkinSize(int64_t{NormalBackground.Bottom} - NormalBackground.Top);
  for (int32_t S = 0; S < 4; ++S) {
    const std::u16string State(StateNames[S]);
    // Grey applies to state 0 (normal) and the dim grey to state 3 (disabled); hover and pressed
    // keep their colours.
    const bool Grey = S == 0 && O->GrayNormal, GreyDim = S == 3 && O->GrayDisabled;
    const std::u16string BtnBounds = SkinText(Ini, Section, GridStateKey(BtnBoundsFormat, S), NormalBtnBounds);
    O->Button[S].Bounds = SkinBoundsFromText(BtnBounds);
    O->Button[S].Bitmap =
        GetPart(BmpCache->Get(SkinText(Ini, Section, BtnFile + State, NormalBtnFile)), O->Button[S].Bounds, Grey, GreyDim);
    if (O->HasPlay) {
      // Read from the text again, since GetPart may have moved Button[S].Bounds to the origin of a
      // grey copy.
      O->Play[S].Bounds = SkinBoundsFromText(BtnBounds);
      O->Play[S].Bitmap = GetPart(BmpCache->Get(SkinText(Ini, Section, BtnFile + State + Play, NormalPlayFile)),
                                  O->Play[S].Bounds, Grey, GreyDim);
    }
    O->Background[S].Bounds = SkinBoundsFromText(SkinText(Ini, Section, GridStateKey(BgBoundsFormat, S), NormalBgBounds));
    O->Background[S].Bitmap =
        GetPart(BmpCache->Get(SkinText(Ini, Section, BgFile + State, NormalBgFile)), O->Background[S].Bounds, false, false);
  }
}

// The base call comes first because the code below reads Items. Each item is an index into
// Actions, and its place in Items is its slot number.
void TNavBar::SetItems(std::span<const int32_t> Values, int32_t Count) {
  TCustomNavBar::SetItems(Values, Count);
  if (!Loaded) return;
  // The smaller count wins: a skin with 5 objects and 3 items gives 3 slots.
  const int32_t SlotCount = std::min(std::max(Skin->ReadInteger(NavSkinKeys::Objects, NavSkinKeys::Count, 0), 0),
                                     static_cast<int32_t>(Items.size()));
  Objects->SetCount(SlotCount);
  for (int32_t I = 0; I < SlotCount; ++I) {
    VYK_ASSERT(Items[I] >= 0 && Items[I] < Actions->GetCount(), "TNavBar.SetItems: no such action");
    LoadSlot(I, Actions->Get(Items[I]));
  }
  LayOut();
  Invalidate(TRect{0, 0, Width, Height});
  Repaint();
}

// Sizes the cell holding the slots to fit them, stretches its column and row to match, then adds
// up columns and rows to place the cells, the bitmap's edges and the slots.
void TNavBar::LayOut() {
  for (int32_t R = 1; R <= RowsCount; ++R)
    for (int32_t C = 1; C <= ColsCount; ++C) {
      TNavCell* Cell = Cells->Get(C, R);
      // Sizes go back to the skin's own first, because an earlier call may have stretched one
      // column and one row.
      Cell->CellWidth = GridSkinSize(int64_t{Cell->Bounds.Right} - Cell->Bounds.Left);
      Cell->CellHeight = GridSkinSize(int64_t{Cell->Bounds.Bottom} - Cell->Bounds.Top);
    }
  TNavCell* B = Cells->Get(ObjectsCol, ObjectsRow);
  if (B) {
    int64_t W = int64_t{LeftOffset} + RightOffset, H = int64_t{TopOffset} + BottomOffset;
    if (Objects->Count() > 0) {
      // The space after the last slot counts too: offsets of 5 and 5 with three slots 40 wide and
      // a space of 2 give 10 + 3 * 42 = 136. The height below follows the first slot alone.
      for (int32_t I = 0; I < Objects->Count(); ++I) W += int64_t{Objects->Get(I)->SlotWidth} + Objects->Get(I)->Space;
      H += Objects->Get(0)->SlotHeight;
    }
    B->CellWidth = GridSkinSize(W);
    B->CellHeight = GridSkinSize(H);
    // The whole column and row take the new size. The sums below rely on this, as they read widths
    // from row 1 and heights from column 1.
    for (int32_t R = 1; R <= RowsCount; ++R) Cells->Get(ObjectsCol, R)->CellWidth = B->CellWidth;
    for (int32_t C = 1; C <= ColsCount; ++C) Cells->Get(C, ObjectsRow)->CellHeight = B->CellHeight;
  }
  // A grid without columns or rows has no bitmap (and never paints).
  const bool HasGrid = ColsCount > 0 && RowsCount > 0;
  int64_t X = 0;
  for (int32_t C = 1; HasGrid && C <= ColsCount; ++C) {
    for (int32_t R = 1; R <= RowsCount; ++R) Cells->Get(C, R)->X = static_cast<int32_t>(X);
    // Checking the running sum at each step keeps it within the bitmap limit, so the casts to 32
    // bits lose nothing.
    X = GridSkinSize(X + Cells->Get(C, 1)->CellWidth);
  }
  int64_t Y = 0;
  for (int32_t R = 1; HasGrid && R <= RowsCount; ++R) {
    for (int32_t C = 1; C <= ColsCount; ++C) Cells->Get(C, R)->Y = static_cast<int32_t>(Y);
    Y = GridSkinSize(Y + Cells->Get(1, R)->CellHeight);
  }
  Width = static_cast<int32_t>(X);
  Height = static_cast<int32_t>(Y);
  int32_t SlotX = (B ? B->X : 0) + LeftOffset;
  const int32_t SlotY = (B ? B->Y : 0) + TopOffset;
  for (int32_t I = 0; I < Objects->Count(); ++I) {
    TNavObject* O = Objects->Get(I);
    O->X = SlotX;
    O->Y = SlotY;
    SlotX += O->SlotWidth + O->Space;
  }
}

void TNavBar::Invalidate(const TRect& R) { DirtyRect = DrawUnion(DirtyRect, R); }

// Until a skin with a grid is loaded, this returns without clearing DirtyRect. With nothing
// waiting it also returns early, so OnImageChanged is not called for unchanged pictures.
void TNavBar::Repaint() {
  if (!Loaded || DrawRectEmpty(DirtyRect) || ColsCount <= 0 || RowsCount <= 0) return;
  if (Width <= 0 || Height <= 0) {
    DirtyRect = TRect{};
    return;
  }
  const TRect Whole{0, 0, Width, Height};
  if (!Image || Image->Width() != Width || Image->Height() != Height) {
    Image = CreateDirectSysBitmap(Width, Height, PixelFormatA8R8G8B8);
    // A new bitmap has none of the earlier painting, so all of it must be drawn.
    DirtyRect = Whole;
  }
  TRect Dirty;
  const bool AnyDirty = DrawIntersect(Dirty, DirtyRect, Whole);
  // Emptied before OnImageChanged runs, so an area invalidated from that handler waits for the
  // next Repaint instead of being lost.
  DirtyRect = TRect{};
  if (!AnyDirty) return;
  TSysBitmap& Target = *Image;
  // The pictures are blended, so without this the translucent pixels would mix with the previous
  // state's painting.
  SetAlphaRect(Target, Dirty, 0);
  if (ShowBackground) {
    for (int32_t R = 1; R <= RowsCount; ++R)
      for (int32_t C = 1; C <= ColsCount; ++C) {
        TNavCell* Cell = Cells->Get(C, R);
        TRect Clip, Source;
        if (!Cell->Picture || !DrawIntersect(Clip, Cell->Rect(), Dirty)) continue;
        const TRect Picture{0, 0, Cell->Picture->Width(), Cell->Picture->Height()};
        if (!DrawIntersect(Source, Cell->Bounds, Picture)) continue;
        // LayOut may have made the cell larger than its skin bounds; the source part is repeated
        // to fill it.
        TileRect(Target, *Cell->Picture, Cell->Rect(), Source, Clip);
      }
  }
  // The play picture shows while nothing is playing. Without an OnIsPlaying handler the ordinary
  // button is used.
  const bool ShowPlay = OnIsPlaying && !OnIsPlaying();
  for (int32_t I = 0; I < Objects->Count(); ++I) {
    TNavObject* O = Objects->Get(I);
    if (!DrawRectsMeet(O->Rect(), Dirty)) continue;
    // The mask keeps the index within the four-entry picture arrays.
    const int32_t S = O->State & 3;
    if (const TNavPart& Bg = O->Background[S]; Bg.Bitmap)
      GridBlendClipped(Target, O->X, O->Y, O->SlotWidth, O->SlotHeight, *Bg.Bitmap, Bg.Bounds.Left, Bg.Bounds.Top, Dirty);
    const TNavPart& Pic = O->HasPlay && ShowPlay ? O->Play[S] : O->Button[S];
    if (!Pic.Bitmap) continue;
    // Centres the button in its slot: a button 40 wide in a slot 50 wide starts 5 pixels in.
    int32_t X = O->X + (O->SlotWidth - O->ButtonWidth) / 2, Y = O->Y + (O->SlotHeight - O->ButtonHeight) / 2;
    if (S == 2) {
      X += O->ShiftPressed;
      Y += O->ShiftPressed;
    }
    GridBlendClipped(Target, X, Y, O->ButtonWidth, O->ButtonHeight, *Pic.Bitmap, Pic.Bounds.Left, Pic.Bounds.Top, Dirty);
  }
  // Limited to the freshly painted area; pixels outside it already carry the hue and would be
  // shifted a second time.
  AdjustBitmapHSL(Target, Dirty, nullptr, Hue, 0, 0);
  if (OnImageChanged) OnImageChanged(this, Dirty);
}

void TNavBar::SpendPicturePixels(int64_t N) {
  PicturePixels += N;
  CheckSkinLimit(PicturePixels, NavSkinMaxPixels);
}

// Marks the slot for painting but does not paint. Callers loop over the slots and call Repaint
// once, so leaving one slot for another is reported as one change.
void TNavBar::SetState(int32_t Slot, uint8_t State) {
  TNavObject* O = Objects->Get(Slot);
  if (O->State == State) return;
  TRect R = O->Rect();
  // A pressed picture may reach past the slot, so the larger area is needed both on entering and
  // on leaving state 2: with a shift of 2, a right edge at 50 becomes 52.
  if ((O->State == 2 || State == 2) && O->ShiftPressed > 0) {
    R.Right += O->ShiftPressed;
    R.Bottom += O->ShiftPressed;
  }
  Invalidate(R);
  O->State = State;
}

bool TNavBar::HitsSlot(TNavObject* O, int32_t X, int32_t Y) const { return BarRectHolds(O->Rect(), X, Y); }

// Gives each enabled slot its state from the pointer position. During a press, the slot where it
// began shows as pressed while the pointer is on it, and no other slot shows hover.
void TNavBar::MoveRule(int32_t Shift, int32_t X, int32_t Y) {
  const bool Inside = X >= 0 && X < Width && Y >= 0 && Y < Height;
  if (Pressing || Inside) {
    // Ignores a move with the value 16 set in Shift unless a press began on this bar.
    if ((Shift & 16) != 0 && !Pressing) return;
    MouseInside = true;
    for (int32_t I = 0; I < Objects->Count(); ++I) {
      TNavObject* O = Objects->Get(I);
      if (O->State == 3) continue;
      if (HitsSlot(O, X, Y)) SetState(I, Pressing ? (I == PressedIndex ? 2 : 0) : 1);
      else SetState(I, 0);
    }
    // Outside, further moves cost little: SetState ignores equal states, so Repaint finds nothing
    // to do.
    Repaint();
  } else if (MouseInside) {
    for (int32_t I = 0; I < Objects->Count(); ++I)
      if (Objects->Get(I)->State != 3) SetState(I, 0);
    Repaint();
  }
}

// Kind 1 is a press, 0 a move and 2 a release. Coordinates are pixels of the bar's bitmap, not of
// the screen.
void TNavBar::MouseEvent(int32_t Button, int32_t Shift, int32_t X, int32_t Y, int32_t Kind) {
  VYK_ASSERT(Kind >= 0 && Kind <= 2, "TNavBar.MouseEvent: unknown kind");
  const bool Inside = X >= 0 && X < Width && Y >= 0 && Y < Height;
  switch (Kind) {
    case 1:
      if (Button != 1 || !Inside) return;
      // A press between slots also counts, with PressedIndex -1: until the release no slot shows
      // hover, and no action follows.
      Pressing = true;
      PressedIndex = -1;
      for (int32_t I = 0; I < Objects->Count(); ++I) {
        TNavObject* O = Objects->Get(I);
        if (O->State == 3) continue;
        if (HitsSlot(O, X, Y)) {
          SetState(I, 2);
          PressedIndex = I;
        } else {
          SetState(I, 0);
        }
      }
      Repaint();
      return;
    case 0:
      MoveRule(Shift, X, Y);
      return;
    default:
      // Outside, the slots go back to normal (the move rule below, while MouseInside still
      // holds) and the pointer counts as gone.
      if (!Inside && !MouseInside) return;
      if (Button == 1) {
        // The action needs the release on the slot where the press began, so dragging off cancels
        // it. The index is checked against Count again because the slots may have changed
        // meanwhile.
        if (Pressing && PressedIndex >= 0 && PressedIndex < Objects->Count() &&
            HitsSlot(Objects->Get(PressedIndex), X, Y) && OnAction)
          OnAction(this, PressedIndex);
        // Cleared before MoveRule, so the slot under the pointer changes to hover instead of
        // staying pressed.
        Pressing = false;
        PressedIndex = -1;
        MoveRule(Shift, X, Y);
      }
      if (!Inside) MouseInside = false;
  }
}

void TNavBar::Update(double) {
  if (!OnIsPlaying) return;
  const bool Playing = OnIsPlaying();
  // LastPlaying starts as true without having been asked for, so the first call repaints whatever
  // the answer is.
  if (FirstUpdate || Playing != LastPlaying) {
    for (int32_t I = 0; I < Objects->Count(); ++I)
      if (Objects->Get(I)->HasPlay) {
        Invalidate(Objects->Get(I)->Rect());
        // The search ends at the first slot that has a play picture.
        break;
      }
    Repaint();
  }
  LastPlaying = Playing;
  FirstUpdate = false;
}
