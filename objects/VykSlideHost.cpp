#include "objects/VykSlideHost.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/PathText.h"
#include "foundation/TextConv.h"
#include "imaging/FrameworkServices.h"
#include "text/GlyphCache.h"

namespace {
namespace slide_host_impl {

// The generated prefixes in the resolver's order.
constexpr std::u16string_view HostGeneratedPrefixes[] = {
    GenCustomButtonPrefix,      GenButtonPrefix,         GenShadowPrefix,      GenTextPrefix,
    GenMaskPrefix,              GenPresetMaskPrefix,     GenSlideEffectBufferPrefix,
    GenEffectResourcePrefix,    GenTextWithSizePrefix};

// The name of the stream that carries the show's identifier.
constexpr char16_t HostExeGuidName[] = u"ExeGUID";

}  // namespace slide_host_impl
}  // namespace

using namespace slide_host_impl;

bool IsGeneratedImageName(std::u16string_view Name) {
  return std::any_of(std::begin(HostGeneratedPrefixes), std::end(HostGeneratedPrefixes),
                     [&](std::u16string_view P) { return Name.starts_with(P); });
}

std::u16string ReadExeGuid(TStream* Stream) {
  if (!Stream) return {};
  const int64_t Rest = Stream->GetRemaining();
  if (Rest < 4) {
    GetLog()->Log(u"ExeGUID: no length in a stream of " + U16(std::to_string(Rest)) + u" bytes");
    return {};
  }
  const int32_t N = Stream->ReadInt32();
  if (N < 0 || int64_t{N} * 2 > Rest - 4) {
    GetLog()->Log(u"ExeGUID: a length of " + U16(std::to_string(N)) + u" units does not fit the " +
                  U16(std::to_string(Rest - 4)) + u" bytes left; no identifier");
    return {};
  }
  std::u16string Id(static_cast<size_t>(N), u'\0');
  if (N > 0 && Stream->ReadUnicodeStr(Id, 1, N) != N) {
    GetLog()->Log(u"ExeGUID: the identifier could not be read");
    return {};
  }
  return Id;
}

TVykSlideHost::TVykSlideHost(TFileAccessor* Accessor, bool OwnsAccessor, const std::u16string& ButtonsFolder,
                             TGetViewSizeMethod GetViewSize, TFindSectionMethod FindSectionMethod,
                             TGetEffectResourceMethod GetEffectResourceMethod) {
  VYK_ASSERT(static_cast<bool>(GetViewSize), u"xqVykObjects4: TVykSlideHost needs GetViewSize");
  VYK_ASSERT(static_cast<bool>(FindSectionMethod), u"xqVykObjects4: TVykSlideHost needs FindSection");
  Extractors = MakeRef<TList>();
  FileAccessor = Accessor;
  if (FileAccessor)
    ResolverRegistration =
        FileAccessor->Source()->AddImageCallback(MakeMethod<&TVykSlideHost::ResolveForSource>(this));
  OwnsFileAccessor = OwnsAccessor;
  if (OwnsFileAccessor && FileAccessor) ShareRef(FileAccessor).Detach();  // released by Dispose
  ButtonsPath = ButtonsFolder;
  FGetViewSize = GetViewSize;
  FindSection = FindSectionMethod;
  GetEffectResource = GetEffectResourceMethod;

  ButtonProducerHost = MakeRef<TButtonProducerHost>();
  ButtonProducerHost->LoadImage = MakeMethod<&TVykSlideHost::LoadButtonImage>(this);
  ButtonProducerHost->Progress = MakeMethod<&TVykSlideHost::LoadProgress>(this);
  ButtonGenerator = MakeRef<TButtonGenerator>();
  if (CreateTextProducer) {
    TextProducer = CreateTextProducer();
    if (TextProducer)
      TextProducer->OnProgress = [this](TTextProducer& Sender, bool& Abort) { LoadProgress(&Sender, Abort); };
  }
  SizeFactor = HostSizeFactor;
  MaskGenerator = MakeRef<TMaskGenerator>(MakeMethod<&TVykSlideHost::LoadProgress>(this));

  std::u16string ShowId;
  if (FileAccessor)
    if (TRef<TStream> Stream = FileAccessor->OpenStream(HostExeGuidName)) ShowId = ReadExeGuid(Stream.Get());
  if (GlyphFontCache) GlyphFontCache->SetOwner(ShowId);
}

void TVykSlideHost::Dispose() {
  ButtonGenerator = nullptr;
  ButtonProducerHost = nullptr;
  TextProducer = nullptr;
  ResolverRegistration = nullptr;
  ViewportShared = nullptr;
  MaskGenerator = nullptr;
  if (OwnsFileAccessor && FileAccessor) FileAccessor->Free();
  FileAccessor = nullptr;
  if (Extractors) Extractors->FreeItems();
  Extractors = nullptr;
  TRefObject::Dispose();
}

TRef<TImage> TVykSlideHost::ResolveForSource(TFileSource*, const std::u16string& Name) {
  return ResolveImageName(Name);
}

TRef<TImage> TVykSlideHost::ResolveImageName(const std::u16string& Name) {
  (void)Name;
  return nullptr;
}

TRef<TImage> TVykSlideHost::LoadButtonImage(const std::u16string& Name) {
  const char16_t Delimiter = PathDelimiterOf(ButtonsPath);
  std::u16string Path = ButtonsPath + Name;
  for (size_t I = ButtonsPath.size(); I < Path.size(); ++I)
    if (Path[I] == u'/' || Path[I] == u'\\') Path[I] = Delimiter;
  if (IsGeneratedImageName(Path)) {
    GetLog()->Log(u"Button part \"" + Path + u"\" refused: a generated image cannot be a part of a button");
    return nullptr;
  }
  if (!FileAccessor) return nullptr;
  return GetImage(FileAccessor, Path);
}

TRef<TButtonProducer> TVykSlideHost::GetButtonProducer(const std::u16string& Name) {
  return ButtonProducerHost ? ButtonProducerHost->FindOrCreate(Name) : nullptr;
}

std::u16string TVykSlideHost::BuildButtonImageName(const std::u16string& Theme, int32_t State, int32_t Width,
                                                   int32_t Hue, int32_t Saturation, int32_t Lightness) {
  auto D = [](int32_t V) { return U16(std::to_string(V)); };
  return std::u16string(GenButtonPrefix) + D(State) + u":" + D(Width) + u":" + D(Hue) + u":" + D(Saturation) +
         u":" + D(Lightness) + u":" + Theme;
}

TPoint TVykSlideHost::GetViewSize() { return FGetViewSize(); }

TRef<TAbstractExtractorWrapper> TVykSlideHost::FindExtractor(const std::u16string& Name) {
  for (int32_t I = 0; Extractors && I < Extractors->Count(); ++I) {
    auto* E = static_cast<TAbstractExtractorWrapper*>(Extractors->Get(I));
    if (E && E->Name == Name) return ShareRef(E);
  }
  return nullptr;
}

void TVykSlideHost::AddExtractor(TAbstractExtractorWrapper* Extractor) {
  Extractors->Add(ShareRef(Extractor).Detach());
}

void TVykSlideHost::RemoveExtractor(TAbstractExtractorWrapper* Extractor) {
  // The list's own reference goes; the caller's keeps the extractor alive.
  if (Extractor && Extractors->Remove(Extractor) >= 0) Extractor->Free();
}

void TVykSlideHost::LoadProgress(TRefObject* Sender, bool& Cancel) {
  if (!LoadCallBack(Sender)) Cancel = true;
}
