/*
 * Builds the substitute picture for media that cannot be shown and marks it so that it can be
 * recognised later. MakePlaceholderImage tries to render two lines of text and falls back to a
 * single pixel of background colour if any step yields nothing. Either way the tag goes onto the
 * image's store, where IsPlaceholderImage looks for it.
 */
#include "show/PlaceholderImage.h"

#include "appframe/Screen.h"
#include "foundation/StringList.h"
#include "imaging/SysBitmap.h"
#include "imaging/VectorText.h"
#include "show/ShowDiskPath.h"

namespace {
namespace placeholder_impl {

TRef<TImage> BackgroundOnly(const std::u16string& Name) {
  // Without this hook a bitmap cannot be turned into an image, so the caller gets null.
  if (!ImageFromBitmapHook) return nullptr;
  TRef<TSysBitmap> Bitmap = CreateSysBitmap(1, 1, PixelFormatA8R8G8B8);
  if (!Bitmap) return nullptr;
  Bitmap->FillRect({0, 0, 1, 1}, PlaceholderBackColor);
  return ImageFromBitmapHook(Bitmap.Detach(), true, Name);
}

}  // namespace placeholder_impl
}  // namespace

std::u16string_view PlaceholderCaption(bool IsError, bool IsVideo) {
  if (IsVideo) return IsError ? u"Video load error:" : u"Video not found";
  return IsError ? u"Image load error:" : u"Image not found";
}

TFontParams PlaceholderFont() {
  TFontParams Font;
  Font.Name = u"Arial";
  Font.Size = 72;
  return Font;
}

bool IsPlaceholderImage(TImage* Image) {
  return Image && Image->Store() && Image->Store()->FindTag<TPlaceholderTag>();
}

TRef<TImage> MakePlaceholderImage(const std::u16string& Name, bool IsError, bool IsVideo) {
  TRef<TImage> Image;
  if (CreateVectorText && CreateTextProducer) {
    TRef<TStringList> Lines = MakeRef<TStringList>();
    // The spaces on both sides keep the text off the picture's edges.
    Lines->Add(u" " + std::u16string(PlaceholderCaption(IsError, IsVideo)) + u" ");
    Lines->Add(u" " + LastNameComponent(Name) + u" ");
    TRef<TVectorText> Text = CreateVectorText(PlaceholderFont(), *Lines);
    TRef<TTextProducer> Producer = CreateTextProducer();
    if (Text && Producer) {
      Producer->SetVectorText(Text.Detach(), true);
      // At a screen scale factor of 2 the text is rendered at 1.0.
      Image = Producer->CreateBitmap(PlaceholderTextColor, PlaceholderBackColor, 0.5f * GetScreen()->ScaleFactor());
    }
  }
  // Also reached when the producer exists but returns no image.
  if (!Image) Image = placeholder_impl::BackgroundOnly(Name);
  if (Image && Image->Store()) Image->Store()->AddTag(new TPlaceholderTag);
  return Image;
}
