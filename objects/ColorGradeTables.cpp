#include "objects/ColorGradeTables.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "foundation/Assert.h"
#include "imaging/ColorProfile.h"
#include "imaging/PixelFormat.h"

namespace colorgradetables_impl {

// One shared table and the name of the profile it was made for (empty: none).
struct TSharedTableSlot {
  TRef<TSysBitmap> Table;
  std::u16string ProfileName;
};

// Guards the slots; made by InitializeSharedColorTables. Slot 0 holds the RGB table, the others
// the YUV tables by matrix and range (SlotOf).
std::mutex* SharedTablesLock = nullptr;
TSharedTableSlot SharedTables[7];

size_t SlotOf(bool RGB, TYUVMatrix Matrix, bool FullRange) {
  return RGB ? 0 : 1 + 2 * static_cast<size_t>(Matrix) + (FullRange ? 1 : 0);
}

// The conversion of each matrix (by TYUVMatrix) for limited-range planes: with luma Y' =
// (Y - 16) x 255 / 219 and colour differences U' = U - 128, V' = V - 128, blue = Y' + BU x U',
// green = Y' - GU x U' - GV x V', red = Y' + RV x V'. Full-range planes (Y' = Y) take the same
// factors x 224 / 255.
struct TYUVFactors {
  double BU, GU, GV, RV;
};
constexpr TYUVFactors LimitedFactors[] = {
    {2.018, 0.391, 0.813, 1.596},  // BT.601
    {2.112, 0.213, 0.533, 1.793},  // BT.709
    {2.142, 0.187, 0.650, 1.679},  // BT.2020, non-constant luminance
};

// The factors and the luma scale and offset of Matrix in a range.
TYUVFactors FactorsOf(TYUVMatrix Matrix, bool FullRange, double& LumaScale, double& LumaOffset) {
  TYUVFactors F = LimitedFactors[static_cast<size_t>(Matrix)];
  LumaScale = FullRange ? 1.0 : 1.1643835616438356;
  LumaOffset = FullRange ? 0.0 : 16.0;
  if (FullRange) {
    constexpr double Narrow = 224.0 / 255.0;
    F = {F.BU * Narrow, F.GU * Narrow, F.GV * Narrow, F.RV * Narrow};
  }
  return F;
}

uint8_t ClampToByte(double V) {
  const int32_t I = static_cast<int32_t>(V);  // truncated toward zero
  return static_cast<uint8_t>(std::clamp(I, 0, 255));
}

}  // namespace colorgradetables_impl

void FillYUVTable(TSysBitmap& Table, TYUVMatrix Matrix, bool FullRange) {
  using namespace colorgradetables_impl;
  double Scale, Offset;
  const TYUVFactors F = FactorsOf(Matrix, FullRange, Scale, Offset);
  for (int32_t A = 0; A < 32; ++A) {
    const double Y = (ColorLookupLevel(A) - Offset) * Scale;
    for (int32_t B = 0; B < 32; ++B) {
      const double U = ColorLookupLevel(B) - 128;
      TFColorA* Row = Table.Line32(32 * A + B);
      for (int32_t C = 0; C < 32; ++C) {
        const double V = ColorLookupLevel(C) - 128;
        Row[C] = {ClampToByte(Y + F.BU * U), ClampToByte(Y - F.GV * V - F.GU * U), ClampToByte(Y + F.RV * V), 255};
      }
    }
  }
}

void ChromaOfColor(TYUVMatrix Matrix, bool FullRange, double R, double G, double B, double& U, double& V) {
  double Scale, Offset;
  const colorgradetables_impl::TYUVFactors F = colorgradetables_impl::FactorsOf(Matrix, FullRange, Scale, Offset);
  // The luma Y' the conversion gives back R, G and B from: green = Y' - GU (B - Y') / BU -
  // GV (R - Y') / RV.
  const double KB = F.GU / F.BU, KR = F.GV / F.RV;
  const double Luma = (G + KB * B + KR * R) / (1 + KB + KR);
  U = (B - Luma) / F.BU + 128;
  V = (R - Luma) / F.RV + 128;
}

void FillGreyRamp(TSysBitmap& Ramp) {
  for (int32_t Y = 0; Y < Ramp.Height(); ++Y) {
    TFColorA* Row = Ramp.Line32(Y);
    for (int32_t X = 0; X < Ramp.Width(); ++X) {
      const uint8_t L = static_cast<uint8_t>(X);
      Row[X] = {L, L, L, 255};
    }
  }
}

TRef<TSysBitmap> GetSharedColorTable(bool RGB, TYUVMatrix Matrix, bool FullRange, TColorProfile* Profile) {
  using namespace colorgradetables_impl;
  VYK_ASSERT(SharedTablesLock != nullptr, "GetSharedColorTable: InitializeObjects has not run");
  std::lock_guard<std::mutex> Guard(*SharedTablesLock);
  TSharedTableSlot& Slot = SharedTables[SlotOf(RGB, Matrix, FullRange)];
  if (ColorManagementOff()) Profile = nullptr;
  else if (!Profile) Profile = GetOutputColorProfile();
  const std::u16string Name = Profile ? Profile->Name() : std::u16string();
  if (Slot.Table && Slot.ProfileName == Name) return Slot.Table;
  // The slot lets go of its table; callers that hold it keep reading it.
  Slot.Table = nullptr;
  TRef<TSysBitmap> Table = CreateSysBitmap(32, 1024, PixelFormatA8R8G8B8);
  if (RGB) FillIdentityTable32(*Table);
  else FillYUVTable(*Table, Matrix, FullRange);
  if (Profile) {
    if (TRef<TColorTransform> T = CreateColorTransform(RGB ? ColorProfileSRGB : ColorProfileYUVsRGB, Profile))
      T->Transform(*Table);
  }
  Slot.Table = Table;
  Slot.ProfileName = Name;
  return Table;
}

void InitializeSharedColorTables() {
  using namespace colorgradetables_impl;
  if (!SharedTablesLock) SharedTablesLock = new std::mutex;
}

void FinalizeSharedColorTables() {
  using namespace colorgradetables_impl;
  if (!SharedTablesLock) return;
  {
    std::lock_guard<std::mutex> Guard(*SharedTablesLock);
    for (TSharedTableSlot& S : SharedTables) {
      S.Table = nullptr;
      S.ProfileName.clear();
    }
  }
  delete SharedTablesLock;
  SharedTablesLock = nullptr;
}
