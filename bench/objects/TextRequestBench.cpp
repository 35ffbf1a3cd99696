// A text object of ten lines asking for its image (its lines expanded and measured, its key
// built, the image resolved by the slide host and rendered) against the text layer rendering
// the same key alone: its vector text loaded and drawn by a bitmap store ("ratio": what the
// object's own steps add). The show answers with outlines in a synthetic font, so the run
// does not depend on the installed fonts.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/RunAgainst.h"
#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "fuzz/objects/SynthTextSource.h"
#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"
#include "objects/ObjectFactory.h"
#include "objects/Objects.h"
#include "objects/VykSlide.h"
#include "objects/VykSlideHost.h"
#include "objects/VykText.h"
#include "show/FileAccessor.h"
#include "show/Show.h"
#include "text/GlyphCache.h"
#include "text/Text.h"
#include "text/TextBitmapStore.h"
#include "text/VectorTextStore.h"

namespace {
namespace textrequestbench {

TPoint BenchViewSize(void*) { return {1920, 1080}; }
TIniSection* BenchNoSection(void*, const std::u16string&) { return nullptr; }

void BM_TextObjectRequest_vs_BareRender(benchmark::State& State) {
  static const bool Done = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    InitializeObjects();
    InitializeText();
    ObjectFactoryHook = &CreateSlideObject;
    return true;
  }();
  (void)Done;
  constexpr int32_t Lines = 10;
  TRef<TFileSource> Source = MakeRef<synth_source::TSynthTextSource>(Lines);
  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(Source.Get());
  TRef<TVykSlideHost> Host =
      MakeRef<TVykSlideHost>(Accessor.Get(), false, u"", TGetViewSizeMethod(&BenchViewSize, nullptr),
                             TFindSectionMethod(&BenchNoSection, nullptr), TGetEffectResourceMethod());
  const std::string Doc =
      "[Slide]\nobject Root:Frame\nobject T:Text\nText=x\nobject K:KeyPoint\nTime=0\nScaleX=60\nScaleY=60\nend\n"
      "end\nend\n";
  TRef<TMemoryStream> Stream = MakeRef<TMemoryStream>();
  Stream->WriteBuf(Doc.data(), static_cast<int32_t>(Doc.size()) - 1, static_cast<int32_t>(Doc.size()));
  Stream->SetPosition(0);
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromStream(Stream.Get());
  TRef<TVykSlide> Slide = TVykSlide::Create(Host.Get(), 0, nullptr);
  Slide->SetSize({1920, 1080});
  Slide->End = 6000;
  Slide->OwnProps->Load(TIniList::FirstObject(Ini->FindSection(u"Slide")), {6000, 0, 0});
  Slide->CreateChildren();
  auto* Text = dynamic_cast<TVykText*>(Slide->GetChild(0));
  std::u16string Raw;
  for (int32_t I = 0; I < Lines; ++I) Raw += u"Line <%SlideIndex%> of the text\r\n";
  TIniItem::SetString(Text->Props->ForceItem(u"Text"), Raw);
  Text->Reload(Text->Props, false);
  Slide->SetTime(0, true);
  if (!Text->Image) {
    State.SkipWithError("the text has no image");
    return;
  }
  const std::u16string Key = Text->RequestedKey();

  RunAgainst(
      State,
      [&] {
        // Nothing of the last round is kept: the shared image goes with its last reference.
        Text->Image = nullptr;
        Text->PreviousImage = nullptr;
        Text->PixelStore = nullptr;
        Text->ParamsChanged = true;
      },
      [&] {
        Text->LoadImage();
        benchmark::DoNotOptimize(Text->Image->GetBitmap());
      },
      [&] {
        TRef<TVectorText> Vector;
        TTextParams Params;
        bool Split = false;
        const TPoint Size = LoadVectorText(Key, Accessor.Get(), Vector, Params, Split);
        TRef<TTextBitmapStore> Store = MakeRef<TTextBitmapStore>(Key, Size, PixelFormatA8R8G8B8, TProgressEvent(),
                                                                 std::move(Vector), Params, Split);
        TMipLevel Level;
        Store->LoadLevel(Level, 0);
        benchmark::DoNotOptimize(Level);
      });
  Slide = nullptr;
  Host = nullptr;
  GlyphFontCache->Clear();
}
BENCHMARK(BM_TextObjectRequest_vs_BareRender)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace textrequestbench
}  // namespace
