/*
 * Builds button images of a requested width from nine image parts described for each of three
 * states. The description comes from an INI stream or is generated from a theme, and both ways end
 * in the same parsing step. Producing then takes the state's image, checks it against the
 * described size, assembles the parts in a new bitmap, shifts its colours and wraps it under a
 * name. Loading has to come first. One recursive lock guards producers, descriptions and the image
 * cache, and nested calls take it again.
 */
#include "objects/ButtonProducer.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "foundation/CommaList.h"
#include "foundation/Log.h"
#include "foundation/StringList.h"
#include "foundation/TextConv.h"
#include "imaging/CustomNavBar.h"
#include "imaging/DirectBitmap.h"
#include "imaging/NinePatch.h"
#include "imaging/SysBitmap.h"
#include "imaging/SysImage.h"
#include "imaging/loaders/DecodeLimits.h"
#include "objects/ButtonBitmaps.h"
#include "objects/ButtonTheme.h"
#include "objects/SlideProducer.h"
#include "show/FileAccessor.h"
#include "text/TextParams.h"

namespace {
namespace button_producer_impl {

// The button-set description as data: its state sections, the keys of the nine parts in
// part order, the image names a theme's description gives its states and the filtering names.
constexpr std::u16string_view BtnStateSections[3] = {u"NormalState", u"HoverState", u"ClickState"};
// Indexed by the bp constants. The Values table in LoadTheme follows the same order, so the three
// must change together.
constexpr std::u16string_view BtnPartKeys[BtnPartCount] = {u"LeftTop",     u"Top",    u"RightTop",
                                                           u"Right",       u"RightBottom", u"Bottom",
                                                           u"LeftBottom",  u"Left",   u"Center"};
constexpr std::u16string_view BtnThemeImages[3] = {u"preset_normal", u"preset_hover", u"preset_click"};
constexpr std::u16string_view BtnFilterNames[3] = {u"Nearest", u"Bilinear", u"Default"};
constexpr std::u16string_view BtnTextSection = u"TextParams";

constexpr uint32_t BtnCardTextColor = 0xFFFFFF00;  // opaque yellow
constexpr uint32_t BtnCardBackColor = 0xFF0000FF;  // opaque blue
// The longest text a card shows: a name from a show's file could otherwise make the card as
// wide as the text is long.
constexpr size_t BtnCardMaxText = 256;

std::u16string BtnDecimal(int64_t V) { return U16(std::to_string(V)); }

// To - From, kept inside the 32-bit range (the rectangles come from a show's file).
int32_t BtnSpan(int32_t From, int32_t To) {
  // Subtracts in 64 bits first: from -2000000000 to 2000000000 is 4000000000, which is cut to
  // 2147483647 instead of overflowing.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{To} - From, INT32_MIN, INT32_MAX));
}

// One step of the composition: rows of the state image copied to rows of the result, their
// columns either all taken from one source column or copied as a block.
struct TBtnCopy {
  const TSysBitmap* Src;
  TDirectBitmap* Dst;
  TButtonProducer* Sender;
  // Stays set once Progress sets it, so the remaining Stretch and Block calls of this composition
  // return without copying.
  bool Cancelled = false;

  // Whether the progress method lets the composition go on after a row.
  bool RowDone() {
    if (Sender->Progress) Sender->Progress(Sender, Cancelled);
    return !Cancelled;
  }

  // The source rows [Y0, Y1) that land inside the result when moved by DY.
  bool ClipRows(int64_t& Y0, int64_t& Y1, int64_t DY) const {
    // Row Y lands on Y + DY, which must lie inside the result. With 20 source rows, 12 result rows
    // and DY 5, rows 0 to 10 are cut to 0 to 7. False means nothing is left to copy.
    Y0 = std::max({Y0, int64_t{0}, -DY});
    Y1 = std::min({Y1, int64_t{Src->Height()}, int64_t{Dst->Height()} - DY});
    return Y0 < Y1;
  }

  // Rows [Y0, Y1) to rows + DY; result columns [X0, X1) all take source column SX.
  void Stretch(int64_t Y0, int64_t Y1, int64_t DY, int64_t SX, int64_t X0, int64_t X1) {
    if (Cancelled || SX < 0 || SX >= Src->Width()) return;
    X0 = std::max<int64_t>(X0, 0);
    X1 = std::min<int64_t>(X1, Dst->Width());
    if (X0 >= X1 || !ClipRows(Y0, Y1, DY)) return;
    for (int64_t Y = Y0; Y < Y1; ++Y) {
      const TFColorA P = Src->Line32(static_cast<int32_t>(Y))[SX];
      TFColorA* To = Dst->Rows32()[static_cast<size_t>(Y + DY)].data();
      std::fill(To + X0, To + X1, P);
      if (!RowDone()) return;
    }
  }

  // Rows [Y0, Y1) to rows + DY; source columns [SX0, SX1) to columns + DX.
  void Block(int64_t Y0, int64_t Y1, int64_t DY, int64_t SX0, int64_t SX1, int64_t DX) {
    if (Cancelled) return;
    SX0 = std::max({SX0, int64_t{0}, -DX});
    SX1 = std::min({SX1, int64_t{Src->Width()}, int64_t{Dst->Width()} - DX});
    if (SX0 >= SX1 || !ClipRows(Y0, Y1, DY)) return;
    for (int64_t Y = Y0; Y < Y1; ++Y) {
      const TFColorA* From = Src->Line32(static_cast<int32_t>(Y));
      TFColorA* To = Dst->Rows32()[static_cast<size_t>(Y + DY)].data();
      std::copy(From + SX0, From + SX1, To + SX0 + DX);
      if (!RowDone()) return;
    }
  }
};

// The nine parts of S copied into the result in their order.
void ComposeButtonSet(TBtnCopy& C, const TBtnIniSection& S, int64_t Width, int64_t H) {
  const TBtnIniString &Center = S[bpCenter], &Top = S[bpTop], &Bottom = S[bpBottom], &Left = S[bpLeft],
                      &Right = S[bpRight], &LT = S[bpLeftTop], &RT = S[bpRightTop], &RB = S[bpRightBottom],
                      &LB = S[bpLeftBottom];
  // Left.Right and Top.Bottom serve as border sizes, so those parts are taken to start at 0. With
  // Left 0 to 10, Right 90 to 100, Top 0 to 5, Bottom 25 to 30, height 30 and width 200, XR is 190
  // and YB is 25: the centre fills columns 10 to 190 and the right part moves by 100.
  const int64_t WL = Left.Right, HT = Top.Bottom;
  const int64_t WR = int64_t{Right.Right} - Right.Left, HB = int64_t{Bottom.Bottom} - Bottom.Top;
  const int64_t XR = Width - WR, YB = H - HB;
  // Later steps overwrite earlier ones. At a width of 15 with sides of 10, XR is 5: the stretches
  // find no columns, and the right part covers columns 5 to 15, over half of the left part.
  C.Stretch(HT, YB, 0, Center.Left, WL, XR);
  C.Stretch(Top.Top, Top.Bottom, 0, Top.Left, WL, XR);
  C.Stretch(Bottom.Top, Bottom.Bottom, YB - Bottom.Top, Bottom.Left, WL, XR);
  C.Block(HT, YB, 0, Left.Left, Left.Right, 0);
  C.Block(HT, YB, 0, Right.Left, Right.Right, XR - Right.Left);
  C.Block(LT.Top, LT.Bottom, 0, LT.Left, LT.Right, 0);
  C.Block(RT.Top, RT.Bottom, 0, RT.Left, RT.Right, XR - RT.Left);
  C.Block(RB.Top, RB.Bottom, YB - RB.Top, RB.Left, RB.Right, XR - RB.Left);
  C.Block(LB.Top, LB.Bottom, YB - LB.Top, LB.Left, LB.Right, 0);
}

TRef<TImage> BtnImageOf(TDirectBitmap* Bitmap, const std::u16string& Name) {
  return ImageFromBitmapHook ? ImageFromBitmapHook(Bitmap, true, Name) : SysImageFromBitmap(Bitmap, true, Name);
}

}  // namespace button_producer_impl
}  // namespace

using namespace button_producer_impl;

// --- TButtonProducer ---

void TButtonProducer::Dispose() {
  for (TRef<TImage>& I : StateImages) I = nullptr;
  TextProducer = nullptr;
  TRefObject::Dispose();
}

// Parses before taking the lock, then replaces name and description in one locked step, so no
// composition sees a mixture. State images of an earlier theme must go, since Compose prefers them
// to the cache. A failed read is only logged; ReadIni still runs and replaces the old parts.
void TButtonProducer::LoadFromIni(TStream* Stream, const std::u16string& SetName) {
  TRef<TIniFile> Doc = MakeRef<TIniFile>();
  if (Stream && !Doc->LoadFromStream(Stream)) GetLog()->Log(u"Button set \"" + SetName + u"\": no text read");
  std::lock_guard Guard(ButtonBitmapsLock());
  Name = SetName;
  for (TRef<TImage>& I : StateImages) I = nullptr;
  ReadIni(*Doc);
}

void TButtonProducer::ReadIni(TIniFile& Doc) {
  std::lock_guard Guard(ButtonBitmapsLock());
  for (int32_t S = 0; S < 3; ++S) {
    const TIniSection* Section = Doc.FindSection(BtnStateSections[S]);
    for (int32_t P = 0; P < BtnPartCount; ++P) {
      TBtnIniString& Part = Ini.States[S][P];
      Part = {};
      const TIniItem* Item = TIniList::FindItem(Section, BtnPartKeys[P]);
      if (!Item) continue;
      TCommaList Fields;
      TIniItem::GetList(Item, Fields, ',');
      // An item such as "btn.png,0,5,10,25" gives the name btn.png, Left 0, Top 5, Right 10 and
      // Bottom 25: edges, not sizes.
      Part.Name = Fields.GetUnicode(0);
      Part.Left = Fields.GetInt(1, 0);
      Part.Top = Fields.GetInt(2, 0);
      Part.Right = Fields.GetInt(3, 0);
      Part.Bottom = Fields.GetInt(4, 0);
    }
  }
  TIniSection* Text = Doc.ForceSection(BtnTextSection);
  Ini.TextColor = ParseColorBytes(TIniList::FindItem(Text, u"Color"), TFColor{0, 0, 0});
  Ini.BtnOffset = static_cast<float>(TIniItem::GetFloat(Text->ForceItem(u"BtnOffset"), 0));
  Ini.BtnMinWidth = static_cast<float>(TIniItem::GetFloat(Text->ForceItem(u"BtnMinWidth"), 0));
  Ini.Filtering = static_cast<uint8_t>(
      TIniItem::GetIndexIn(Text->ForceItem(u"Filtering"), BtnFilterNames, 2, true, BtnFilterDefault));
  // The normal state's parts set the size for all three states, and Compose rejects a state image
  // that differs. A Right part ending at 100 and a Bottom part ending at 30 mean 100 by 30.
  Ini.NormalWidth = Ini.States[0][bpRight].Right;
  Ini.NormalHeight = Ini.States[0][bpBottom].Bottom;
  Loaded = true;
}

void TButtonProducer::LoadTheme(const std::u16string& ThemeText, TFileAccessor* Accessor) {
  TRef<TButtonGenerator> Generator = MakeRef<TButtonGenerator>();
  Generator->LoadTheme(ThemeText);
  // The state images come through the accessor, whose resolver renders "CustomBtn:" names:
  // fetched before the lock is taken, as the accessor's cache has a lock of its own.
  std::array<TRef<TImage>, 3> Images;
  TRef<TIniFile> Doc = MakeRef<TIniFile>();
  for (int32_t S = 0; S < 3; ++S) {
    if (Accessor) Images[S] = GetImage(Accessor, u"CustomBtn:" + BtnDecimal(S) + u":" + ThemeText);
    const TPoint Size = Images[S] ? Images[S]->Params().Size : TPoint{0, 0};
    const TRect M = Generator->GetStateMargins(S);
    const std::u16string P(BtnThemeImages[S]);
    auto Part = [&](int64_t L, int64_t T, int64_t R, int64_t B) {
      return P + u"," + BtnDecimal(L) + u"," + BtnDecimal(T) + u"," + BtnDecimal(R) + u"," + BtnDecimal(B);
    };
    TIniSection* Section = Doc->ForceSection(BtnStateSections[S]);
    const int64_t IW = Size.X, IH = Size.Y;
    // The margins are used as positions, not thicknesses: an image of 100 by 40 with margins 10,
    // 8, 90, 32 (left, top, right, bottom) gets the Right part 90,8,100,32. The order must match
    // BtnPartKeys, which shares the index.
    const std::u16string Values[BtnPartCount] = {
        Part(0, 0, M.Left, M.Top),         Part(M.Left, 0, M.Right, M.Top),   Part(M.Right, 0, IW, M.Top),
        Part(M.Right, M.Top, IW, M.Bottom), Part(M.Right, M.Bottom, IW, IH),  Part(M.Left, M.Bottom, M.Right, IH),
        Part(0, M.Bottom, M.Left, IH),     Part(0, M.Top, M.Left, M.Bottom),  Part(M.Left, M.Top, M.Right, M.Bottom)};
    for (int32_t K = 0; K < BtnPartCount; ++K) Section->WriteItemString(BtnPartKeys[K], Values[K]);
  }
  TIniSection* Text = Doc->ForceSection(BtnTextSection);
  Text->WriteItemString(u"Color", u"0,0,0");
  Text->WriteItemString(u"BtnOffset", u"50");
  Text->WriteItemString(u"BtnMinWidth", u"100");
  Text->WriteItemString(u"Filtering", u"Default");
  std::lock_guard Guard(ButtonBitmapsLock());
  Name = u"CustomBtn:" + ThemeText;
  // Stored under the same lock as the name and the description: ReadIni leaves these images alone,
  // and Compose takes them before it looks in the cache.
  StateImages = std::move(Images);
  ReadIni(*Doc);
}

// State 1, width 200, no colour shift and a set named Blue give "Button: 1:200:0:0:0:Blue". With
// the name last, colons inside it do not shift the numbers.
std::u16string TButtonProducer::ResultName(int32_t State, int32_t Width, int32_t Hue, int32_t Saturation,
                                           int32_t Lightness) const {
  return u"Button: " + BtnDecimal(State) + u":" + BtnDecimal(Width) + u":" + BtnDecimal(Hue) + u":" +
         BtnDecimal(Saturation) + u":" + BtnDecimal(Lightness) + u":" + Name;
}

// Draws a message in place of a button that cannot be composed. TextProducer is made on first use
// and kept; when a step yields nothing or throws a standard exception, the one-pixel background is
// returned instead.
TRef<TImage> TButtonProducer::MakeTextCard(const std::u16string& Text) {
  const std::u16string Shown = Text.size() > BtnCardMaxText ? Text.substr(0, BtnCardMaxText) : Text;
  try {
    if (!TextProducer && CreateTextProducer) TextProducer = CreateTextProducer();
    if (TextProducer && CreateVectorText) {
      TRef<TStringList> Lines = MakeRef<TStringList>();
      Lines->Add(Shown);
      if (TRef<TVectorText> VT = CreateVectorText(DefaultFontParams, *Lines)) {
        TextProducer->SetVectorText(VT.Detach(), true);
        TRef<TImage> Card =
            TextProducer->CreateBitmapEx(BtnCardTextColor, BtnCardBackColor, 1.0, false, false, {0, 0}, Shown);
        if (Card) return Card;
      }
    }
  } catch (const std::exception& E) {
    GetLog()->Log(u"Button card \"" + Shown + u"\" not rendered: " + U16(E.what()));
  }
  // Without text rendering: the background alone.
  auto Back = MakeRef<TDirectBitmap>(1, 1, PixelFormatA8R8G8B8);
  Back->FillRect({0, 0, 1, 1}, BtnCardBackColor);
  return BtnImageOf(Back.Detach(), Shown);
}

// Holds the lock until the image is finished, because Compose reads the cache, the description and
// the state images. While there is no cache, even a theme with its own images gets a card.
TRef<TImage> TButtonProducer::Produce(int32_t State, bool IsTheme, int32_t Width, int32_t Hue, int32_t Saturation,
                                      int32_t Lightness) {
  std::lock_guard Guard(ButtonBitmapsLock());
  if (!ButtonBitmaps()) return MakeTextCard(u"FileOpenError");
  return Compose(State, IsTheme, Width, Hue, Saturation, Lightness);
}

// Ends in one of three ways: a card when the state image is missing, unreadable or of the wrong
// size; nil when the size is refused or the bitmap cannot be made; otherwise the composed image.
// Needs the lock held and the cache present, as Produce ensures.
TRef<TImage> TButtonProducer::Compose(int32_t State, bool IsTheme, int32_t Width, int32_t Hue, int32_t Saturation,
                                      int32_t Lightness) {
  // A state number outside 0 to 2 (a show's name may carry any) composes the normal state.
  const int32_t Index = State >= 0 && State <= 2 ? State : 0;
  const TBtnIniSection& S = Ini.States[Index];
  const int32_t NW = Ini.NormalWidth, NH = Ini.NormalHeight;
  const std::u16string& ImageName = S[bpCenter].Name;
  // A theme's own image comes first, then the cache, which loads on first demand. The reference is
  // kept to the end because Src below is a bare pointer.
  TRef<TImage> StateImage = StateImages[Index];
  if (!StateImage) StateImage = ShareRef(ButtonBitmaps()->GetBitmap(this, ImageName));
  const TSysBitmap* Src = nullptr;
  if (StateImage && StateImage->Params().Size.X == NW && StateImage->Params().Size.Y == NH) {
    try {
      Src = dynamic_cast<TSysBitmap*>(
          StateImage->Store()->GetLevelBitmap(0, PixelFormatA8R8G8B8, &TSysBitmap::ClassInfo));
    } catch (const std::exception& E) {
      GetLog()->Log(u"Button image \"" + ImageName + u"\" not read: " + U16(E.what()));
    }
  }
  if (!Src || Src->Width() != NW || Src->Height() != NH) return MakeTextCard(u"Incorrect Image: " + ImageName);
  // A name may ask for any width; a button is never wider than a slide can show.
  if (Width > MaxSlidePixels) {
    GetLog()->LogOnce(u"Button \"" + Name + u"\": a width of " + BtnDecimal(Width) + u" pixels cut to " +
                      BtnDecimal(MaxSlidePixels));
    Width = MaxSlidePixels;
  }
  if (!DecodeSizeAllowed(Width, NH)) {
    GetLog()->LogOnce(u"Button \"" + Name + u"\": refused a width of " + BtnDecimal(Width) + u" by " + BtnDecimal(NH) +
                      u" pixels");
    return nullptr;
  }
  TRef<TDirectBitmap> Result;
  try {
    Result = MakeRef<TDirectBitmap>(Width, NH, PixelFormatA8R8G8B8);
  } catch (const std::exception& E) {
    GetLog()->Log(u"Button \"" + Name + u"\": " + U16(E.what()));
    return nullptr;
  }
  if (IsTheme) {
    // Corners unscaled, edges stretched along their length, the centre both ways.
    T9Patch Patch;
    NinePatchSetup(Patch, const_cast<TSysBitmap*>(Src), S[bpLeft].Right, S[bpTop].Bottom,
                   BtnSpan(S[bpRight].Left, S[bpRight].Right), BtnSpan(S[bpBottom].Top, S[bpBottom].Bottom));
    NinePatchDraw(*Result, {0, 0, Width, NH}, Patch);
  } else {
    TBtnCopy Copy{Src, Result.Get(), this};
    ComposeButtonSet(Copy, S, Width, NH);
  }
  {
    // The colours are shifted on the result, so the source image keeps its own for the next
    // composition. The wrapper's reference ends with this block, before Result is detached.
    auto View = MakeRef<TSysDirectWrapper>(Result.Get(), false);
    AdjustBitmapHSL(*View, {0, 0, Width, NH}, nullptr, Hue, Saturation, Lightness);
  }
  // The name holds the width after the cut but the state number as asked: 7 composes the normal
  // state and is still named 7.
  return BtnImageOf(Result.Detach(), ResultName(State, Width, Hue, Saturation, Lightness));
}

// --- TButtonProducerHost ---

TButtonProducerHost::TButtonProducerHost() : Producers(MakeRef<TList>()) {}

void TButtonProducerHost::Dispose() {
  if (Producers) {
    std::lock_guard Guard(ButtonBitmapsLock());
    Producers->FreeItems();
  }
  Producers = nullptr;
  TRefObject::Dispose();
}

TRef<TButtonProducer> TButtonProducerHost::Find(const std::u16string& ProducerName) {
  std::lock_guard Guard(ButtonBitmapsLock());
  // Runs from the newest to the oldest, so of two equal names the later one wins.
  for (int32_t I = Producers->Count() - 1; I >= 0; --I) {
    auto* P = static_cast<TButtonProducer*>(Producers->Get(I));
    if (P && P->Name == ProducerName) return ShareRef(P);
  }
  return nullptr;
}

// One lock spans the search and the insertion. A new producer takes the host's callbacks as they
// stand now, and Find cannot match it by ProducerName until loading has set its name.
TRef<TButtonProducer> TButtonProducerHost::FindOrCreate(const std::u16string& ProducerName) {
  std::lock_guard Guard(ButtonBitmapsLock());
  if (TRef<TButtonProducer> Found = Find(ProducerName)) return Found;
  TRef<TButtonProducer> P = MakeRef<TButtonProducer>();
  P->LoadImage = LoadImage;
  P->Progress = Progress;
  // The list gets a reference of its own, apart from the one returned to the caller.
  Producers->Add(ShareRef(P.Get()).Detach());
  return P;
}
