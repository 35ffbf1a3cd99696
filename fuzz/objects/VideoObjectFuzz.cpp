// Any bytes as a project file: its "Tracks" and "Times" sections answer the host, and its first
// object container becomes a slide whose video objects (and clips) are loaded, timed, asked
// for their video times, load states and geometry, reloaded and released. Every file a video
// names opens as a stream holding its own name, and the frame source made of it takes its
// rate, frame count, rotation, pixel aspect and size from the numbers in that name, so the
// fuzzer chooses sources of any rate (0, negative, huge) and count. Besides crashes, leaks and
// undefined behaviour it catches video times that are not finite and wrappers left in the
// host after their objects went.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/List.h"
#include "foundation/MemoryStream.h"
#include "imaging/Imaging.h"
#include "media/FrameSource.h"
#include "objects/ExtractorWrapper.h"
#include "objects/ObjectFactory.h"
#include "objects/Objects.h"
#include "objects/VykSlide.h"
#include "objects/VykSlideHost.h"
#include "objects/VykVideo.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"
#include "show/Show.h"

namespace {
namespace videoobjectfuzz {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

// Every name but those holding "missing" opens, holding the name's UTF-16 units.
class TNamedStreamSource : public TFileSource {
 public:
  TRef<TStream> OpenStream(const std::u16string& Name) override {
    if (Name.find(u"missing") != std::u16string::npos) return nullptr;
    auto S = MakeRef<TMemoryStream>();
    if (!Name.empty()) S->WriteBuf(Name.data(), static_cast<int32_t>(Name.size() * 2) - 1, static_cast<int32_t>(Name.size() * 2));
    S->SetPosition(0);
    return S;
  }
};

// A source that decodes nothing: its parameters are all there is.
class TNumbersSource : public TFrameSource {
 public:
  bool SeekFrame(int32_t Index) override { return Index >= 0; }
  bool GetFrame(TYUVImage*) override { return true; }
  bool GetFrameBitmap(TBitmap*) override { return false; }
};

// The numbers of Name in order (a run of digits with an optional point and sign; "inf" and
// "nan" too), at most Count of them.
std::vector<double> NumbersOf(const std::u16string& Name, size_t Count) {
  std::string Ascii;
  for (char16_t C : Name) Ascii.push_back(C < 128 ? static_cast<char>(C) : ' ');
  std::vector<double> Out;
  const char* P = Ascii.c_str();
  while (*P && Out.size() < Count) {
    char* End = nullptr;
    const double V = std::strtod(P, &End);
    if (End != P) {
      Out.push_back(V);
      P = End;
    } else {
      ++P;
    }
  }
  return Out;
}

int32_t ClampedInt(double V, int32_t Low, int32_t High) {
  if (!(V == V)) return Low;
  return static_cast<int32_t>(V < Low ? Low : V > High ? High : V);
}

TRef<TFrameSource> NumbersSourceHook(TStream* Stream, bool OwnsStream, const std::u16string&, bool, bool) {
  std::u16string Name(static_cast<size_t>(std::min<int64_t>(Stream->GetSize(), 512) / 2), u'\0');
  if (!Name.empty()) Stream->ReadBuf(Name.data(), static_cast<int32_t>(Name.size() * 2) - 1, static_cast<int32_t>(Name.size() * 2));
  if (OwnsStream) RefRelease(Stream);
  if (Name.find(u"broken") != std::u16string::npos) return nullptr;
  const std::vector<double> N = NumbersOf(Name, 6);
  auto Source = MakeRef<TNumbersSource>();
  TVideoParams& P = Source->Params;
  P.FrameRate = N.size() > 0 ? N[0] : 25;
  P.FrameCount = N.size() > 1 ? ClampedInt(N[1], -1, 2147483647) : 100;
  P.Rotation = N.size() > 2 ? ClampedInt(N[2], 0, 359) : 0;
  P.AspectKind = static_cast<uint8_t>(N.size() > 3 ? ClampedInt(N[3], 0, 255) : 0);
  P.Width = N.size() > 4 ? ClampedInt(N[4], 0, 8192) : 64;
  P.Height = N.size() > 5 ? ClampedInt(N[5], 0, 8192) : 48;
  P.Interlaced = Name.find(u'i') != std::u16string::npos;
  P.TopFieldFirst = Name.find(u't') != std::u16string::npos;
  P.Looping = Name.find(u'l') != std::u16string::npos;
  P.RGBFrames = Name.find(u'r') != std::u16string::npos;
  return Source;
}

TIniFile* FuzzProject = nullptr;
TPoint FuzzViewSize(void*) { return {640, 360}; }
TIniSection* FuzzSection(void*, const std::u16string& Name) { return FuzzProject ? FuzzProject->FindSection(Name) : nullptr; }

void AskEveryVideo(TVykObject* O, double T) {
  if (auto* V = dynamic_cast<TVykVideo*>(O)) {
    Check(std::isfinite(V->VideoTimeAt(T)) || !std::isfinite(T));
    V->CurrentVideoTime();
    const int32_t State = V->GetLoadState(nullptr, T);
    Check(State >= 0 && State <= 2);
    V->GetImageSize();
    V->GetProfileLookup();
    V->AfterDraw();
    Check(V->Extractor != nullptr);
  }
  for (int32_t I = 0; I < O->ChildCount(); ++I) AskEveryVideo(O->GetChild(I), T);
}

void Exercise(TIniObject* Root, TFileAccessor* Accessor) {
  TRef<TVykSlideHost> Host = MakeRef<TVykSlideHost>(Accessor, false, u"", TGetViewSizeMethod(&FuzzViewSize, nullptr),
                                                    TFindSectionMethod(&FuzzSection, nullptr), TGetEffectResourceMethod());
  {
    TRef<TVykSlide> Slide = TVykSlide::Create(Host.Get(), 0, nullptr);
    Slide->SetSize({640, 360});
    Slide->Start = 2000;
    Slide->End = 6000;
    const TSlideTiming Timing{4000, 500, 700};
    Slide->OwnProps->Load(Root, Timing);
    Slide->CreateChildren();
    for (double T : {-10.0, 0.0, 250.0, 1999.0, 4000.0, 1e12}) {
      Slide->SetTime(T, true);
      AskEveryVideo(Slide.Get(), T - 2000);
      Slide->CommitState(true);
    }
    std::u16string Name;
    TPoint Size{0, 0};
    FindFirstIndexedImage(Slide.Get(), Name, Size);
    FindIndexedImage(Slide.Get(), 1, Name, Size);
    // A reload keeps the wrappers of unchanged keys.
    Slide->OwnProps->Load(Root, Timing);
    Slide->CreateChildren();
    AskEveryVideo(Slide.Get(), 100);
  }
  // Every wrapper went with its objects.
  Check(Host->Extractors->Count() == 0);
}

}  // namespace videoobjectfuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace videoobjectfuzz;
  static TFileAccessor* Accessor = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    InitializeObjects();
    CreateFrameSourceHook = &NumbersSourceHook;
    IsVideoFileHook = nullptr;
    return MakeRef<TFileAccessor>(MakeRef<TNamedStreamSource>().Get()).Detach();
  }();
  auto Stream = MakeRef<TMemoryStream>();
  if (Size > 0) Stream->WriteBuf(Data, static_cast<int32_t>(Size) - 1, static_cast<int32_t>(Size));
  Stream->SetPosition(0);
  auto Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromStream(Stream.Get())) return 0;
  FuzzProject = Ini.Get();
  // The first section with an object, but for the tracks, is the slide.
  for (int32_t I = 0; I < Ini->Sections()->GetCount() && I < 3; ++I)
    if (TIniObject* O = TIniList::FirstObject(Ini->Sections()->GetSection(I));
        O && TIniItem::GetKey(Ini->Sections()->GetSection(I)) != u"Tracks") {
      Exercise(O, Accessor);
      break;
    }
  FuzzProject = nullptr;
  return 0;
}
