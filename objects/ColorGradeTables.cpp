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

// Guards both slots; made by InitializeSharedColorTables.
std::mutex* SharedTablesLock = nullptr;
TSharedTableSlot SharedTables[2];

uint8_t ClampToByte(double V) {
  const int32_t I = static_cast<int32_t>(V);  // truncated toward zero
  return static_cast<uint8_t>(std::clamp(I, 0, 255));
}

}  // namespace colorgradetables_impl

void FillYUVTable(TSysBitmap& Table) {
  using colorgradetables_impl::ClampToByte;
  for (int32_t A = 0; A < 32; ++A) {
    const double Y = (ColorLookupLevel(A) - 16) * 1.1643835616438356;
    for (int32_t B = 0; B < 32; ++B) {
      const double U = ColorLookupLevel(B) - 128;
      TFColorA* Row = Table.Line32(32 * A + B);
      for (int32_t C = 0; C < 32; ++C) {
        const double V = ColorLookupLevel(C) - 128;
        Row[C] = {ClampToByte(Y + 2.018 * U), ClampToByte(Y - 0.813 * V - 0.391 * U), ClampToByte(Y + 1.596 * V), 255};
      }
    }
  }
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

TRef<TSysBitmap> GetSharedColorTable(bool RGB, TColorProfile* Profile) {
  using namespace colorgradetables_impl;
  VYK_ASSERT(SharedTablesLock != nullptr, "GetSharedColorTable: InitializeObjects has not run");
  std::lock_guard<std::mutex> Guard(*SharedTablesLock);
  TSharedTableSlot& Slot = SharedTables[RGB ? 1 : 0];
  if (ColorManagementOff()) Profile = nullptr;
  else if (!Profile) Profile = GetOutputColorProfile();
  const std::u16string Name = Profile ? Profile->Name() : std::u16string();
  if (Slot.Table && Slot.ProfileName == Name) return Slot.Table;
  // The slot lets go of its table; callers that hold it keep reading it.
  Slot.Table = nullptr;
  TRef<TSysBitmap> Table = CreateSysBitmap(32, 1024, PixelFormatA8R8G8B8);
  if (RGB) FillIdentityTable32(*Table);
  else FillYUVTable(*Table);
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
