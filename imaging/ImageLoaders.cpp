/*
 * Picks a decoder for a stream by file extension and wraps the store it makes in an image. The
 * file and byte-array entry points open a stream and pass their reference down through LoadImage
 * to LoadBitmapStore, which walks the shared registry until a loader answers. Ownership of that
 * reference is the rule to keep: a successful loader releases it, otherwise LoadBitmapStore does.
 */
#include "imaging/ImageLoaders.h"

#include <cstring>

#include "foundation/Assert.h"
#include "foundation/CaseMapping.h"
#include "foundation/PathText.h"
#include "foundation/StringStream.h"

bool StartsWithPngSignature(TStream* Stream) {
  uint8_t Head[8] = {};
  const int32_t Got = Stream->Read(Head, 7, 0, 8);
  // Steps back by the bytes actually read, so a stream shorter than 8 bytes is also left where it
  // was.
  if (Got > 0) Stream->SetPosition(Stream->GetPosition() - Got);
  return Got == 8 && std::memcmp(Head, PngSignature, 8) == 0;
}

std::vector<TImageLoader>& ImageLoaders() {
  // Built on the first call, so registration does not depend on the initialisation order of
  // globals.
  static std::vector<TImageLoader> Loaders;
  return Loaders;
}

std::u16string NormalizeExtension(std::u16string_view S) {
  std::size_t I = 0;
  while (I < S.size() && S[I] <= 32) ++I;
  if (I < S.size() && S[I] == u'*') ++I;
  std::u16string Rest(S.substr(I));
  if (Rest.empty() || Rest[0] == u'.') return Rest;
  return u"." + Rest;
}

void RegisterImageLoader(TImageLoaderFunc Callback, const std::vector<std::u16string_view>& Extensions) {
  VYK_ASSERT(Callback, "");
  TImageLoader Entry{Callback, {}};
  for (std::u16string_view Ext : Extensions) Entry.Extensions.push_back(NormalizeExtension(Ext));
  ImageLoaders().push_back(std::move(Entry));
}

bool LoaderHandlesExt(const TImageLoader& Loader, std::u16string_view Ext) {
  for (const std::u16string& Own : Loader.Extensions)
    if (CompareStrings(Own, Ext, true) == 0) return true;
  return false;
}

bool ImageLoaderClaims(const std::u16string& FileName) {
  const std::u16string Ext = ExtractExt(FileName);
  for (const TImageLoader& Loader : ImageLoaders())
    if (Ext.empty() || LoaderHandlesExt(Loader, Ext)) return true;
  return false;
}

TRef<TBitmapStore> LoadBitmapStore(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                                   const TLevelHookFactory& LevelHookFactory) {
  // Keeps the stream for the loop, whatever a loader does with the caller's reference.
  TRef<TStream> Held = ShareRef(Stream);
  try {
    std::u16string Ext = ExtractExt(FileName);
    // Only the extension used to choose loaders changes; the loader still receives the original
    // FileName.
    if (Ext == u".bmp" && StartsWithPngSignature(Stream)) Ext = u".png";
    for (const TImageLoader& Loader : ImageLoaders()) {
      if (!Ext.empty() && !LoaderHandlesExt(Loader, Ext)) continue;
      if (TRef<TBitmapStore> Store = Loader.Callback(Stream, FileName, OwnsStream, LevelHookFactory)) return Store;
    }
  } catch (...) {
    // Covers a raising loader; the release below covers the case where all of them answer nil.
    if (OwnsStream) RefRelease(Stream);
    throw;
  }
  if (OwnsStream) RefRelease(Stream);
  return nullptr;
}

TRef<TImage> LoadImage(TStream* Stream, const std::u16string& FileName, bool OwnsStream) {
  TRef<TBitmapStore> Store = LoadBitmapStore(Stream, FileName, OwnsStream, nullptr);
  // Must come before MakeRef, because the TImage constructor asserts a store.
  if (!Store) return nullptr;
  return MakeRef<TImage>(Store.Get());
}

TRef<TImage> LoadImageFile(const std::u16string& FileName) {
  try {
    TRef<TStream> Stream = ReadFile(FileName);
    if (!Stream) return nullptr;
    // Detach gives up the local reference, so the OwnsStream release is the only one for it.
    return LoadImage(Stream.Detach(), FileName, true);
  } catch (...) {
    return nullptr;
  }
}

TRef<TImage> LoadImageFromBytes(const TByteString& Bytes, const std::u16string& FileName) {
  try {
    // The stream gets its own copy of the bytes.
    TRef<TStream> Stream(new TStringStream(std::string(Bytes.View())));
    return LoadImage(Stream.Detach(), FileName, true);
  } catch (...) {
    return nullptr;
  }
}
