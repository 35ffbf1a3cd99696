#include "objects/VykSlideHost.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/CaseMapping.h"
#include "foundation/Log.h"
#include "foundation/NameFields.h"
#include "foundation/PathText.h"
#include "foundation/StringList.h"
#include "foundation/TextConv.h"
#include "imaging/CustomNavBar.h"
#include "imaging/FrameworkServices.h"
#include "imaging/SysBilinearUtils.h"
#include "imaging/SysBitmap.h"
#include "imaging/SysBitmapUtils.h"
#include "imaging/SysImage.h"
#include "imaging/loaders/DecodeLimits.h"
#include "objects/GeneratedNameFields.h"
#include "objects/MaskParams.h"
#include "objects/OutputProfileOverride.h"
#include "objects/ShadowGenerator.h"
#include "objects/ShadowParams.h"
#include "objects/SlideProducer.h"
#include "text/GlyphCache.h"
#include "text/TextBitmapStore.h"
#include "text/TextParams.h"
#include "text/VectorTextStore.h"

namespace {
namespace slide_host_impl {

// The name of the stream that carries the show's identifier.
constexpr char16_t HostExeGuidName[] = u"ExeGUID";
// How deep generated names may nest (a mask of a shadow of ...): each level is asked of the
// accessor again, so a long name of nested prefixes would otherwise run the stack out.
constexpr int32_t HostMaxNesting = 8;
thread_local int32_t HostNesting = 0;

// The "TextWithSize:" card: its frame and text, its field and the text's share of it.
constexpr uint32_t SizedTextFrameColor = 0xFFAAAAAA;  // grey 170
constexpr uint32_t SizedTextFieldColor = 0xFF646464;  // grey 100
constexpr double SizedTextWidthShare = 0.9;
constexpr double SizedTextHeightShare = 0.2;
constexpr double SizedTextMargin = 0.02;
// The most UTF-16 units of text the card shows: every unit becomes a glyph outline, and a name
// in a show's file may be as long as the file.
constexpr size_t SizedTextMaxUnits = 256;

std::u16string HostDecimal(int64_t V) { return U16(std::to_string(V)); }

TRef<TImage> HostImageOf(TBitmap* Bitmap, std::u16string_view Name) {
  const std::u16string N(Name);
  return ImageFromBitmapHook ? ImageFromBitmapHook(Bitmap, true, N) : SysImageFromBitmap(Bitmap, true, N);
}

// Whether W x H may be made for Name; logs a refusal.
bool HostSizeAllowed(int64_t W, int64_t H, std::u16string_view Name) {
  if (DecodeSizeAllowed(W, H)) return true;
  GetLog()->LogOnce(u"Generated image \"" + std::u16string(Name.substr(0, 200)) + u"\" refused: a size of " +
                    HostDecimal(W) + u" x " + HostDecimal(H) + u" pixels");
  return false;
}

// Rest split at ":" into Count fields (the last one free), missing ones empty.
std::vector<std::u16string_view> HostFields(std::u16string_view Rest, int32_t Count) {
  std::vector<std::u16string_view> F = SplitNameFields(Rest, Count);
  F.resize(static_cast<size_t>(Count));
  return F;
}

// A new "R8G8B8" bitmap of the view size; nil (logged under Name) for a size no image may
// have.
TRef<TSysBitmap> HostViewBitmap(TVykSlideHost& Host, std::u16string_view Name) {
  const TPoint View = Host.GetViewSize();
  if (!HostSizeAllowed(View.X, View.Y, Name)) return nullptr;
  return CreateSysBitmap(View.X, View.Y, PixelFormatR8G8B8);
}

// State ":" theme: the theme loaded into the host's generator and rendered, under the host's
// lock (the generator keeps the last theme in its fields).
TRef<TImage> ResolveCustomButton(TVykSlideHost& Host, const std::u16string&, std::u16string_view Rest) {
  const std::vector<std::u16string_view> F = HostFields(Rest, 2);
  const int32_t State = static_cast<int32_t>(GenNameInt(F[0], INT32_MIN, INT32_MAX, 0));
  std::lock_guard Guard(Host.Lock);
  if (!Host.ButtonGenerator) return nullptr;
  Host.ButtonGenerator->LoadTheme(std::u16string(F[1]));
  return Host.ButtonGenerator->Render(State);
}

// State ":" width ":" hue ":" saturation ":" lightness ":" producer: the producer's image;
// nil when the producer was never loaded.
TRef<TImage> ResolveButton(TVykSlideHost& Host, const std::u16string&, std::u16string_view Rest) {
  const std::vector<std::u16string_view> F = HostFields(Rest, 6);
  auto Int = [&F](size_t I) { return static_cast<int32_t>(GenNameInt(F[I], INT32_MIN, INT32_MAX, 0)); };
  const int32_t State = static_cast<int32_t>(GenNameInt(F[0], 0, 255, 0));
  const std::u16string ProducerName(F[5]);
  // Looked up, not made: a name from a show must not add producers nobody loads.
  TRef<TButtonProducer> Producer = Host.ButtonProducerHost ? Host.ButtonProducerHost->Find(ProducerName) : nullptr;
  if (!Producer || !Producer->Loaded) return nullptr;
  return Producer->Produce(State, ProducerName.starts_with(GenCustomButtonPrefix), Int(1), Int(2), Int(3), Int(4));
}

// The shadow of the name's parameters from a generator made for this request: the lines of
// a text image cast separate shadows when the name asks for that.
TRef<TImage> ResolveShadow(TVykSlideHost& Host, const std::u16string& Name, std::u16string_view) {
  TShadowParams Params = ParseShadowName(Name);
  TRef<TShadowGenerator> Generator = MakeRef<TShadowGenerator>(MakeMethod<&TVykSlideHost::LoadProgress>(&Host));
  if (Params.TextSource && Host.FileAccessor) {
    TRef<TImage> Source = GetImage(Host.FileAccessor, Params.SourceName);
    if (auto* Text = Source ? dynamic_cast<TTextBitmapStore*>(Source->Store()) : nullptr) {
      Source->GetBitmap();  // renders the text and its line images
      TRef<TList> Lines = MakeRef<TList>();
      for (const TRef<TImage>& Line : Text->GlyphImages)
        if (Line) Lines->Add(ShareRef(Line.Get()).Detach());
      TRef<TImage> Result = Generator->MakeTextShadow(Params, Lines.Get());
      Lines->FreeItems();
      return Result;
    }
  }
  return Generator->MakeShadow(Params, Host.FileAccessor);
}

// The text key's vector text, measured, over a store that renders it when first asked.
TRef<TImage> ResolveText(TVykSlideHost& Host, const std::u16string& Name, std::u16string_view) {
  TRef<TVectorText> VectorText;
  TTextParams Params;
  bool SplitGlyphs = false;
  TPoint Size{0, 0};
  try {
    Size = LoadVectorText(Name, Host.FileAccessor, VectorText, Params, SplitGlyphs);
  } catch (const std::exception& E) {
    GetLog()->Log(u"Text image \"" + Name.substr(0, 200) + u"\" not made: " + U16(E.what()));
    return nullptr;
  }
  if (VectorText && !HostSizeAllowed(Size.X, Size.Y, Name)) return nullptr;
  Size = {std::max(Size.X, 1), std::max(Size.Y, 1)};
  return MakeRef<TImage>(MakeRef<TTextBitmapStore>(Name, Size, PixelFormatA8R8G8B8, TProgressEvent(),
                                                   std::move(VectorText), Params, SplitGlyphs)
                             .Get());
}

// The named image as "A8R8G8B8"; a picture without alpha, or fully opaque, takes the
// brightest of its channels as alpha.
TRef<TImage> ResolveMask(TVykSlideHost& Host, const std::u16string& Name, std::u16string_view Rest) {
  if (!Host.FileAccessor) return nullptr;
  TRef<TImage> Source = GetImage(Host.FileAccessor, std::u16string(Rest));
  if (!Source) return nullptr;
  TRef<TSysBitmap> Copy;
  try {
    auto* Level =
        dynamic_cast<TSysBitmap*>(Source->Store()->GetLevelBitmap(0, PixelFormatA8R8G8B8, &TSysBitmap::ClassInfo));
    if (!Level || !HostSizeAllowed(Level->Width(), Level->Height(), Name)) return nullptr;
    Copy = CreateSysBitmap(Level->Width(), Level->Height(), PixelFormatA8R8G8B8);
    Copy->AssignFrom(*Level);
  } catch (const std::exception& E) {
    GetLog()->Log(u"Mask \"" + Name.substr(0, 200) + u"\" not made: " + U16(E.what()));
    return nullptr;
  }
  const TPixelFormat* Format = Source->Params().PixelFormat;
  if (!Format || !Format->HasAlpha || IsFullyOpaque(Copy.Get())) AlphaFromMaxChannel(*Copy);
  return HostImageOf(Copy.Detach(), Name);
}

// The mask is drawn over a slide and costs work per pixel: neither side is made larger than
// the slide's longer side in pixels (MaxSlidePixels without a view), the shape kept.
TRef<TImage> ResolvePresetMask(TVykSlideHost& Host, const std::u16string& Name, std::u16string_view) {
  if (!Host.MaskGenerator) return nullptr;
  TMaskParams Params = ParseMaskName(Name);
  const TPoint View = Host.GetViewSize();
  const int64_t Longer = std::max(View.X, View.Y);
  const int64_t Limit = Longer > 0 ? std::min<int64_t>(Longer, MaxSlidePixels) : MaxSlidePixels;
  const int64_t Widest = std::max(Params.Width, Params.Height);
  if (Params.Width > 0 && Params.Height > 0 && Widest > Limit) {
    const double K = static_cast<double>(Limit) / static_cast<double>(Widest);
    const auto Cut = [K](int32_t V) { return static_cast<int32_t>(std::max(1.0, std::round(V * K))); };
    GetLog()->LogOnce(u"Preset mask: size " + HostDecimal(Params.Width) + u" x " + HostDecimal(Params.Height) +
                      u" cut to " + HostDecimal(Cut(Params.Width)) + u" x " + HostDecimal(Cut(Params.Height)) +
                      u", the slide's " + HostDecimal(Limit) + u" pixels");
    Params.Width = Cut(Params.Width);
    Params.Height = Cut(Params.Height);
  }
  return Host.MaskGenerator->Generate(Params);
}

TRef<TImage> ResolveSlideEffectBuffer(TVykSlideHost& Host, const std::u16string& Name, std::u16string_view) {
  TRef<TSysBitmap> Buffer = HostViewBitmap(Host, Name);
  return Buffer ? HostImageOf(Buffer.Detach(), SlideEffectBufferImageName) : nullptr;
}

// One digit right after the prefix: the resource image of that index at the view size.
TRef<TImage> ResolveEffectResource(TVykSlideHost& Host, const std::u16string& Name, std::u16string_view Rest) {
  if (Rest.empty() || Rest[0] < u'0' || Rest[0] > u'9' || !Host.GetEffectResource) return nullptr;
  TRef<TImage> Resource = Host.GetEffectResource(static_cast<uint8_t>(Rest[0] - u'0'));
  if (!Resource) return nullptr;
  TRef<TSysBitmap> Result = HostViewBitmap(Host, Name);
  if (!Result) return nullptr;
  try {
    TBitmap* Source = Resource->Store()->GetLevelBitmap(0, PixelFormatR8G8B8, &TSysBitmap::ClassInfo);
    if (!Source || !BilinearResize(*Result, *Source)) {
      GetLog()->Log(u"Effect resource " + std::u16string(1, Rest[0]) + u": no picture to scale");
      return nullptr;
    }
  } catch (const std::exception& E) {
    GetLog()->Log(u"Effect resource " + std::u16string(1, Rest[0]) + u" not read: " + U16(E.what()));
    return nullptr;
  }
  return HostImageOf(Result.Detach(), EffectResourceImageName);
}

// Adds the lines of Text (broken at CR LF, CR or LF) to Lines.
void HostAddLines(std::u16string_view Text, TStringList& Lines) {
  size_t Start = 0;
  for (size_t I = 0; I <= Text.size(); ++I) {
    if (I < Text.size() && Text[I] != u'\r' && Text[I] != u'\n') continue;
    Lines.Add(std::u16string(Text.substr(Start, I - Start)));
    if (I + 1 < Text.size() && Text[I] == u'\r' && Text[I + 1] == u'\n') ++I;
    Start = I + 1;
  }
}

// The text rendered for the card, grey on grey, at the scale that fills 90 % of its width or
// 20 % of its height, whichever limits first; nil without text rendering.
TRef<TImage> SizedTextImage(TVykSlideHost& Host, std::u16string_view Text, int32_t W, int32_t H) {
  if (!CreateVectorText || !MeasureVectorText) return nullptr;
  TRef<TStringList> Lines = MakeRef<TStringList>();
  HostAddLines(Text, *Lines);
  std::lock_guard Guard(Host.Lock);
  if (!Host.TextProducer) return nullptr;
  TRef<TVectorText> VT = CreateVectorText(DefaultFontParams, *Lines);
  if (!VT) return nullptr;
  Host.TextProducer->Alignment = 1;
  Host.TextProducer->LineSpacing = 0;
  const TFloatPoint M = MeasureVectorText(VT.Get(), 1.0, 0.0f);
  if (!(M.X > 0 && M.Y > 0)) return nullptr;
  const double Fit = (SizedTextWidthShare * W) / (SizedTextHeightShare * H);
  const double Scale = M.X / M.Y >= Fit ? SizedTextWidthShare * W / M.X : SizedTextHeightShare * H / M.Y;
  Host.TextProducer->SetVectorText(VT.Detach(), true);
  TRef<TImage> Image = Host.TextProducer->CreateBitmapEx(SizedTextFrameColor, SizedTextFieldColor, Scale, false,
                                                         false, {0, 0}, std::u16string(SizedTextImageName));
  Host.TextProducer->SetVectorText(nullptr, false);
  return Image;
}

// Width ":" height ":" text: a card of that size, a frame of grey 170 around a field of grey
// 100, the text centred on it.
TRef<TImage> ResolveTextWithSize(TVykSlideHost& Host, const std::u16string& Name, std::u16string_view) {
  int32_t CW = 0, CH = 0;
  std::u16string Given;
  ParseSizedText(Name, CW, CH, Given);
  if (!HostSizeAllowed(CW, CH, Name)) return nullptr;
  TRef<TSysBitmap> Card = CreateSysBitmap(CW, CH, PixelFormatR8G8B8);
  const int32_t Margin = static_cast<int32_t>(std::lround(SizedTextMargin * CH));
  Card->FillRect({0, 0, CW, CH}, SizedTextFrameColor);
  Card->FillRect({Margin, Margin, CW - Margin, CH - Margin}, SizedTextFieldColor);
  std::u16string_view Shown = Given;
  if (Shown.size() > SizedTextMaxUnits) {
    GetLog()->LogOnce(u"Sized text card: a text of " + HostDecimal(static_cast<int64_t>(Shown.size())) +
                      u" units is cut to " + HostDecimal(SizedTextMaxUnits));
    Shown = Shown.substr(0, SizedTextMaxUnits);
  }
  TRef<TImage> Text;
  try {
    Text = SizedTextImage(Host, Shown, CW, CH);
  } catch (const std::exception& E) {
    GetLog()->Log(u"Sized text card: the text was not rendered: " + U16(E.what()));
  }
  if (TBitmap* T = Text ? Text->GetBitmap() : nullptr) {
    const int32_t TW = T->Width(), TH = T->Height();
    Card->CopyFrom({(CW - TW) / 2, (CH - TH) / 2, (CW + TW) / 2, (CH + TH) / 2}, *T, {0, 0}, 0);
  }
  return HostImageOf(Card.Detach(), SizedTextImageName);
}

using TGenHandler = TRef<TImage> (*)(TVykSlideHost& Host, const std::u16string& Name, std::u16string_view Rest);

// The generated prefixes in the order they are tried, each with the handler of its names.
struct TGenEntry {
  std::u16string_view Prefix;
  TGenHandler Handler;
};
constexpr TGenEntry HostGenerators[] = {
    {GenCustomButtonPrefix, ResolveCustomButton},
    {GenButtonPrefix, ResolveButton},
    {GenShadowPrefix, ResolveShadow},
    {GenTextPrefix, ResolveText},
    {GenMaskPrefix, ResolveMask},
    {GenPresetMaskPrefix, ResolvePresetMask},
    {GenSlideEffectBufferPrefix, ResolveSlideEffectBuffer},
    {GenEffectResourcePrefix, ResolveEffectResource},
    {GenTextWithSizePrefix, ResolveTextWithSize},
};

const TGenEntry* FindGenerator(std::u16string_view Name) {
  for (const TGenEntry& E : HostGenerators)
    if (Name.starts_with(E.Prefix)) return &E;
  return nullptr;
}

// Whether Name starts with a generated prefix in any letter case: the shared image cache and
// a show's files do not tell "MASK: x" from "Mask: x".
bool HostGeneratedInAnyCase(std::u16string_view Name) {
  for (const TGenEntry& E : HostGenerators)
    if (Name.size() >= E.Prefix.size() && StrUpper(Name.substr(0, E.Prefix.size())) == StrUpper(E.Prefix)) return true;
  return false;
}

}  // namespace slide_host_impl
}  // namespace

using namespace slide_host_impl;

bool IsGeneratedImageName(std::u16string_view Name) { return FindGenerator(Name) != nullptr; }

std::u16string ReadExeGuid(TStream* Stream) {
  if (!Stream) return {};
  try {
    const int64_t Rest = Stream->GetRemaining();
    if (Rest < 4) {
      GetLog()->Log(u"ExeGUID: no length in a stream of " + HostDecimal(Rest) + u" bytes");
      return {};
    }
    const int32_t N = Stream->ReadInt32();
    if (N < 0 || int64_t{N} * 2 > Rest - 4) {
      GetLog()->Log(u"ExeGUID: a length of " + HostDecimal(N) + u" units does not fit the " + HostDecimal(Rest - 4) +
                    u" bytes left; no identifier");
      return {};
    }
    std::u16string Id(static_cast<size_t>(N), u'\0');
    if (N > 0 && Stream->ReadUnicodeStr(Id, 1, N) != N) {
      GetLog()->Log(u"ExeGUID: the identifier could not be read");
      return {};
    }
    return Id;
  } catch (const std::exception& E) {
    GetLog()->Log(u"ExeGUID: not read: " + U16(E.what()));
    return {};
  }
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
  // Released with the list reading nil: an extractor that goes looks for itself in it.
  ClearListVar(Extractors);
  Extractors = nullptr;
  TRefObject::Dispose();
}

TRef<TImage> TVykSlideHost::ResolveForSource(TFileSource*, const std::u16string& Name) {
  return ResolveImageName(Name);
}

TRef<TImage> TVykSlideHost::ResolveImageName(const std::u16string& Name) {
  const TGenEntry* Entry = FindGenerator(Name);
  if (!Entry) return nullptr;
  if (HostNesting >= HostMaxNesting) {
    GetLog()->LogOnce(u"Generated image \"" + Name.substr(0, 200) + u"\" refused: its names nest more than " +
                      HostDecimal(HostMaxNesting) + u" deep");
    return nullptr;
  }
  ++HostNesting;
  struct TLeave {
    ~TLeave() { --HostNesting; }
  } Leave;
  return Entry->Handler(*this, Name, std::u16string_view(Name).substr(Entry->Prefix.size()));
}

TRef<TImage> TVykSlideHost::LoadButtonImage(const std::u16string& Name) {
  const char16_t Delimiter = PathDelimiterOf(ButtonsPath);
  std::u16string Path = ButtonsPath + Name;
  for (size_t I = ButtonsPath.size(); I < Path.size(); ++I)
    if (Path[I] == u'/' || Path[I] == u'\\') Path[I] = Delimiter;
  if (HostGeneratedInAnyCase(Path)) {
    GetLog()->LogOnce(u"Button part \"" + Path + u"\" refused: a generated image cannot be a part of a button");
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
  return std::u16string(GenButtonPrefix) + HostDecimal(State) + u":" + HostDecimal(Width) + u":" + HostDecimal(Hue) +
         u":" + HostDecimal(Saturation) + u":" + HostDecimal(Lightness) + u":" + Theme;
}

TPoint TVykSlideHost::GetViewSize() { return FGetViewSize(); }

TRef<TAbstractExtractorWrapper> TVykSlideHost::FindExtractor(const std::u16string& Name) {
  std::lock_guard<std::mutex> G(ExtractorsLock);
  for (int32_t I = 0; Extractors && I < Extractors->Count(); ++I) {
    auto* E = static_cast<TAbstractExtractorWrapper*>(Extractors->Get(I));
    if (E && E->Name == Name) return ShareRef(E);
  }
  return nullptr;
}

void TVykSlideHost::AddExtractor(TAbstractExtractorWrapper* Extractor) {
  std::lock_guard<std::mutex> G(ExtractorsLock);
  Extractors->Add(ShareRef(Extractor).Detach());
}

void TVykSlideHost::RemoveExtractor(TAbstractExtractorWrapper* Extractor) {
  bool Removed = false;
  {
    std::lock_guard<std::mutex> G(ExtractorsLock);
    Removed = Extractor && Extractors && Extractors->Remove(Extractor) >= 0;
  }
  // The list's own reference goes; the caller's keeps the extractor alive.
  if (Removed) Extractor->Free();
}

void TVykSlideHost::LetGoOfExtractor(TRef<TAbstractExtractorWrapper> User) {
  if (!User) return;
  // References released after the lock: the last one disposes the extractor, whose teardown
  // looks at the list again.
  TRef<TAbstractExtractorWrapper> ListRef;
  {
    std::lock_guard<std::mutex> G(ExtractorsLock);
    const int32_t At = Extractors ? Extractors->IndexOf(User.Get()) : -1;
    if (At < 0) return;
    if (User->RefCount() == 2) {
      Extractors->Delete(At);
      ListRef.Reset(User.Get());
    } else {
      // Another user holds it as well, and the list: this release cannot be the last one.
      User = nullptr;
    }
  }
}

void TVykSlideHost::LoadProgress(TRefObject* Sender, bool& Cancel) {
  if (!LoadCallBack(Sender)) Cancel = true;
}

TColorProfile* TVykSlideHost::GetOutputProfile() const {
  TColorProfile* Profile = nullptr;
  return TOutputProfileOverride::Find(this, Profile) ? Profile : OutputProfile;
}
