/*
 * Decodes the icon resource into a plain pixel array: resource stream, icon reader, image, then a
 * row-by-row copy out of the image's level 0 bitmap. Failures while decoding, thrown or returned,
 * are logged and leave the icon empty.
 */
#include "appframe/ProgramIcon.h"

#include <cstring>
#include <exception>

#include "foundation/Exceptions.h"
#include "foundation/Log.h"
#include "foundation/ResourceStream.h"
#include "imaging/Image.h"
#include "imaging/PixelFormat.h"
#include "imaging/loaders/IcoFile.h"

const char16_t ProgramIconName[] = u"MAINICON";

namespace {
namespace programicon_impl {

// Icon directories cannot name a larger side.
constexpr int32_t ProgramIconMaxSide = 256;

bool ProgramIconPixels(TImage* Image, TProgramIcon& Icon) {
  TBitmap* B = Image->Store()->GetLevelBitmap(0, PixelFormatA8R8G8B8, nullptr);
  if (!B || B->Width() <= 0 || B->Height() <= 0 || B->Width() > ProgramIconMaxSide ||
      B->Height() > ProgramIconMaxSide)
    return false;
  const int32_t W = B->Width(), H = B->Height();
  std::vector<TFColorA> Row(static_cast<size_t>(W));
  Icon.Pixels.assign(static_cast<size_t>(W) * H, 0);
  // Row Y starts at Y * W in Pixels, with no padding between rows. The copy moves W * 4 bytes, so
  // it relies on TFColorA being four bytes laid out like the ARGB word.
  for (int32_t Y = 0; Y < H; ++Y) {
    B->GetPixels32(Row, 0, 0, Y, W);
    std::memcpy(&Icon.Pixels[static_cast<size_t>(Y) * W], Row.data(), static_cast<size_t>(W) * 4);
  }
  Icon.Width = W;
  Icon.Height = H;
  return true;
}

}  // namespace programicon_impl
}  // namespace

bool LoadProgramIcon(TProgramIcon& Icon) {
  Icon = {};
  TRef<TResourceStream> Stream = LoadResourceStream(ProgramIconName);
  if (!Stream) return false;
  try {
    TRef<TIcoFile> File = MakeRef<TIcoFile>(Stream.Get(), false, ProgramIconName);
    TRef<TImage> Image = File->GetImage(ProgramIconSide, ProgramIconSide, true);
    if (Image && programicon_impl::ProgramIconPixels(Image.Get(), Icon)) return true;
    GetLog()->Log(u"The program's icon \"MAINICON\" is not an icon file that can be read");
  } catch (...) {
    GetLog()->Log(u"The program's icon \"MAINICON\" cannot be read: " + ExceptionText(std::current_exception()));
  }
  // An exception can come after Pixels was sized and partly filled, so the icon is emptied again.
  Icon = {};
  return false;
}
