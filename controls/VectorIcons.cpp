/*
 * Turns an icon description into filled path layers and draws them at a requested size and quarter
 * turn. Load fills the first LayerCount entries of Layers, and Render walks just those, giving nil
 * when there are none. Before it draws a layer, Render stores scale, offset and Swapped in the
 * object, and the rasterizer's callback TransformIconPoint reads them back through its Data
 * pointer. Two renders of one object must therefore not overlap.
 */
#include "controls/VectorIcons.h"

#include <algorithm>
#include <cmath>

#include "foundation/CommaList.h"
#include "imaging/Colors.h"
#include "imaging/SvgPathData.h"

namespace {

// Two comma-separated numbers of Key in Obj, each with its default.
void ReadIconPair(const TIniList* Obj, std::u16string_view Key, float DefX, float DefY, float& X, float& Y) {
  TCommaList L;
  TIniItem::GetList(TIniList::FindItem(Obj, Key), L);
  X = static_cast<float>(L.GetFloat(0, DefX));
  Y = static_cast<float>(L.GetFloat(1, DefY));
}

TByteString IconValue(const TIniList* Obj, std::u16string_view Key) {
  return TIniItem::GetBytes(TIniList::FindItem(Obj, Key));
}

}  // namespace

TVectorIcon::TVectorIcon() : Rasterizer(MakeRef<TRasterHelper>()) {}

void TVectorIcon::Dispose() {
  Layers.clear();
  Rasterizer = nullptr;
  TRefObject::Dispose();
}

bool TVectorIcon::Load(TIniObject* Obj) {
  LayerCount = 0;
  // Layer objects past LayerCount stay allocated for later icons, so all paths are emptied here
  // and a smaller icon keeps no old geometry.
  for (auto& L : Layers) {
    L->Path.Count = 0;
    L->Path.Items.clear();
  }
  if (!Obj) return false;
  ReadIconPair(Obj, u"size", 1, 1, SizeX, SizeY);
  Colour = IconValue(Obj, u"color");
  if (!(SizeX > 0 && SizeY > 0)) return false;
  TObjectList* Kids = Obj->Objects();
  const int32_t N = Kids ? Kids->GetCount() : 0;
  for (int32_t I = 0; I < N; ++I) {
    TIniObject* O = Kids->GetObject(I);
    if (!O || O->Value().View() != "vl") continue;
    const TByteString PathText = IconValue(O, u"path");
    if (PathText.IsEmpty()) continue;
    if (LayerCount == static_cast<int32_t>(Layers.size())) Layers.push_back(MakeRef<TIconLayer>());
    TIconLayer* L = Layers[static_cast<size_t>(LayerCount)].Get();
    // The slot is claimed before parsing and given back on failure, so a bad path leaves no gap:
    // if the second of three layers fails, the third lands in slot 1.
    ++LayerCount;
    L->Index = LayerCount - 1;
    L->Path.Count = 0;
    L->Path.Items.clear();
    if (SvgParsePathData(PathText.ToUnicode(), L->Path, 1) != 0) {
      L->Path.Count = 0;
      L->Path.Items.clear();
      --LayerCount;
      continue;
    }
    L->Pen = static_cast<float>(TIniItem::GetFloat(TIniList::FindItem(O, u"pen"), 1));
    L->Colour = IconValue(O, u"color");
    ReadIconPair(O, u"pos", 0, 0, L->PosX, L->PosY);
    ReadIconPair(O, u"scale", 1, 1, L->ScaleX, L->ScaleY);
  }
  return LayerCount > 0;
}

// An angle of 90 gives 450 / 90 = 5 and so 1; -450 gives -1, which the last step lifts to 3. The
// sum is 64-bit so that it cannot overflow.
int32_t TVectorIcon::Quadrant(int32_t Angle) {
  // Delphi-style div and mod truncate toward zero; the result is taken into 0..3 so that any
  // angle names a quadrant.
  const int64_t Q = ((static_cast<int64_t>(Angle) + 360) / 90) % 4;
  return static_cast<int32_t>((Q + 4) % 4);
}

uint32_t TVectorIcon::ResolveColour(const TByteString& Text, uint32_t Default) const {
  if (ColourResolver) return ColourResolver(Text, Default);
  return ByteStrToARGBDef(Text, Default);
}

// Scales and shifts in the unturned frame and swaps the axes last, so the offsets are measured
// along the unturned width and height.
TFloatPoint TVectorIcon::TransformIconPoint(void* Data, TRasterHelper&, const TPathItem& Item) {
  auto* Self = static_cast<TVectorIcon*>(Data);
  const float X = Item.X * Self->ScaleX + Self->OffsetX;
  const float Y = Item.Y * Self->ScaleY + Self->OffsetY;
  return Self->Swapped ? TFloatPoint{Y, X} : TFloatPoint{X, Y};
}

TRef<TImage> TVectorIcon::Render(int32_t W, int32_t H, uint32_t DefaultColour, int32_t Angle) {
  if (LayerCount <= 0 || !(SizeX > 0 && SizeY > 0)) return nullptr;
  // The smaller ratio keeps the icon inside both limits: size 24 x 12 into 48 x 48 gives min(4, 2)
  // = 2 and an unturned image of 48 x 24.
  const float E = std::min(static_cast<float>(H) / SizeY, static_cast<float>(W) / SizeX);
  const uint32_t Base = ResolveColour(Colour, DefaultColour);
  const int32_t Q = Quadrant(Angle);
  const double BW = std::nearbyint(static_cast<double>(SizeX) * E);
  const double BH = std::nearbyint(static_cast<double>(SizeY) * E);
  // A size of 0 (or one no bitmap can have) gives no image: the rasterizer needs pixels.
  if (!(BW >= 1 && BH >= 1 && BW <= 32768 && BH <= 32768)) return nullptr;
  const auto Width = static_cast<int32_t>(BW), Height = static_cast<int32_t>(BH);
  Swapped = (Q & 1) != 0;
  TRasterHelper& R = *Rasterizer;
  R.Gradient = nullptr;
  R.OnTransformPoint = &TransformIconPoint;
  R.TransformData = this;
  R.Color = Base;
  if (Swapped) R.BeginPaint(Height, Width);
  else R.BeginPaint(Width, Height);
  try {
    const float L = SizeX * E, M = SizeY * E;
    const auto HalfX = static_cast<float>(std::trunc((static_cast<float>(Width) - L) * 0.5f));
    const auto HalfY = static_cast<float>(std::trunc((static_cast<float>(Height) - M) * 0.5f));
    // A mirrored axis gets a negative scale and starts from the far edge. In quadrant 1 with E = 2
    // and Height = 24, the icon's origin becomes (0, 24), and the swap puts it at (24, 0), the top
    // right corner of the 24 x 48 image.
    const float GX = (Q == 0 || Q == 1) ? HalfX : static_cast<float>(Width) - HalfX;
    const float GY = (Q == 0 || Q == 3) ? HalfY : static_cast<float>(Height) - HalfY;
    const float C = (Q == 0 || Q == 1) ? E : -E;
    const float D = (Q == 0 || Q == 3) ? E : -E;
    for (int32_t I = 0; I < LayerCount; ++I) {
      const TIconLayer& Ly = *Layers[static_cast<size_t>(I)];
      ScaleX = Ly.ScaleX * C;
      ScaleY = Ly.ScaleY * D;
      OffsetX = Ly.PosX * C + GX;
      OffsetY = Ly.PosY * D + GY;
      R.Color = ResolveColour(Ly.Colour, DefaultColour);
      R.DrawPath(Ly.Path, false);
    }
  } catch (...) {
    // The rasterizer is kept for later icons, so a failed layer must still go through EndPaint and
    // ResetTransform before the exception travels on.
    R.EndPaint();
    R.ResetTransform();
    throw;
  }
  TRef<TDirectBitmap> B = R.EndPaint();
  R.ResetTransform();
  return ImageFromBitmapHook(B.Detach(), true, u"VectorIcon");
}
