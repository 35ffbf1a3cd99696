// Any bytes as a project file whose first object container becomes a slide of the library's
// own kinds (buttons, texts, pictures, boxes), on a host whose files are a button set "Aqua"
// and a picture held in memory. The tree is built, timed and laid out, its buttons preloaded
// and switched through their states, the mouse moved, pressed and released over a grid, and
// every macro asked of every object, also with the image numbers the tree names. Besides
// crashes, leaks and undefined behaviour it catches a button width or state that breaks its
// rules.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "imaging/Imaging.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectMouse.h"
#include "objects/Objects.h"
#include "objects/TextMacros.h"
#include "objects/VykButton.h"
#include "objects/VykSlide.h"
#include "objects/VykSlideHost.h"
#include "objects/VykText.h"
#include "show/FileAccessor.h"
#include "show/Show.h"
#include "text/Text.h"

namespace {
namespace buttonmacrofuzz {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

// The set: one 8 x 8 picture per state cut into nine parts.
const char SetText[] =
    "[NormalState]\nLeftTop=Aqua/p.bmp,0,0,2,2\nTop=Aqua/p.bmp,2,0,6,2\nRightTop=Aqua/p.bmp,6,0,8,2\n"
    "Right=Aqua/p.bmp,6,2,8,6\nRightBottom=Aqua/p.bmp,6,6,8,8\nBottom=Aqua/p.bmp,2,6,6,8\n"
    "LeftBottom=Aqua/p.bmp,0,6,2,8\nLeft=Aqua/p.bmp,0,2,2,6\nCenter=Aqua/p.bmp,2,2,6,6\n"
    "[TextParams]\nColor=#102030\nBtnOffset=40\nBtnMinWidth=120\n";

// An 8 x 8 24-bit BMP of one grey.
std::string GreyBmp() {
  std::string B = "BM";
  auto U32 = [&B](uint32_t V) {
    for (int I = 0; I < 4; ++I) B.push_back(static_cast<char>(V >> (8 * I)));
  };
  auto U16v = [&B](uint16_t V) {
    B.push_back(static_cast<char>(V));
    B.push_back(static_cast<char>(V >> 8));
  };
  U32(54 + 8 * 8 * 3);
  U32(0);
  U32(54);
  U32(40);
  U32(8);
  U32(8);
  U16v(1);
  U16v(24);
  U32(0);
  U32(8 * 8 * 3);
  U32(2835);
  U32(2835);
  U32(0);
  U32(0);
  B.append(8 * 8 * 3, '\x80');
  return B;
}

class TFuzzSource : public TFileSource {
 public:
  TRef<TStream> OpenStream(const std::u16string& AName) override {
    std::u16string Name = AName;
    for (char16_t& C : Name)
      if (C == u'\\') C = u'/';
    std::string Bytes;
    if (Name == u"Aqua/btn.ini") Bytes = SetText;
    else if (Name == u"Aqua/p.bmp" || Name == u"pic.bmp") Bytes = GreyBmp();
    else return nullptr;
    auto S = MakeRef<TMemoryStream>();
    S->WriteBuf(Bytes.data(), static_cast<int32_t>(Bytes.size()) - 1, static_cast<int32_t>(Bytes.size()));
    S->SetPosition(0);
    return S;
  }
};

TPoint FuzzViewSize(void*) { return {640, 360}; }
TIniSection* FuzzNoSection(void*, const std::u16string&) { return nullptr; }

const std::u16string Macros[] = {u"<%SlideIndex%>/<%SlidesCount%>",
                                 u"<%MainImg.PathNameExt%><%MainImg.Width%>x<%MainImg.Height%>",
                                 u"<%MainImg1.Exif.Date%><%MainImg1.IPTC.City%><%MainImg2.IPTC.AuthorByline%>",
                                 u"<%MainImg-1.FolderName%><%MainImg0x7fffffff.Exif.Comment%>"};

void Visit(TVykObject* O, TMTParser& Parser) {
  if (auto* B = dynamic_cast<TVykButton*>(O)) {
    B->Preload(nullptr);
    for (uint8_t S : {bsHover, bsPressed, bsNormal}) {
      B->SetButtonState(S);
      Check(B->ButtonState == S);
    }
    // Never narrower than its height when it has a caption to make room for.
    if (B->GetCaption() && B->ButtonHeight > 0) Check(B->ButtonWidth >= B->ButtonHeight);
  }
  auto Owned = CreateMacroParser(O);
  for (const std::u16string& M : Macros) {
    Check(!ExpandMacros(*Owned, M).empty());
    Check(!ExpandMacros(Parser, M).empty());
  }
  for (int32_t I = 0; I < O->ChildCount(); ++I) Visit(O->GetChild(I), Parser);
}

void Exercise(TIniObject* Root, const TSlideTiming& Timing, TFileAccessor* Accessor) {
  TRef<TVykSlideHost> Host =
      MakeRef<TVykSlideHost>(Accessor, false, u"", TGetViewSizeMethod(&FuzzViewSize, nullptr),
                             TFindSectionMethod(&FuzzNoSection, nullptr), TGetEffectResourceMethod());
  Host->SlideCount = 3;
  TRef<TVykSlide> Slide = TVykSlide::Create(Host.Get(), 0, nullptr);
  Slide->SetSize({640, 360});
  Slide->SlideNumber = 1;
  Slide->End = Timing.SlideLength;
  Slide->OwnProps->Load(Root, Timing);
  Slide->CreateChildren();
  for (double T : {0.0, 500.0}) {
    Slide->SetTime(T, true);
    TVykActionInfo Action;
    for (float Y = 0; Y <= 360; Y += 90)
      for (float X = 0; X <= 640; X += 160)
        for (int32_t Event : {omeMove, omePress, omeRelease})
          ObjectTreeMouseEvent(Slide.Get(), Event == omeMove ? ssLeft : 0, X, Y, 1, Event, Action, true);
    Slide->CommitState(true);
  }
  auto Parser = CreateMacroParser(Slide.Get());
  Visit(Slide.Get(), *Parser);
  ResetObjectStates(Slide.Get());
}

}  // namespace buttonmacrofuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace buttonmacrofuzz;
  static TFileAccessor* Accessor = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeText();
    InitializeShow();
    InitializeObjects();
    ObjectFactoryHook = &CreateSlideObject;
    return MakeRef<TFileAccessor>(MakeRef<TFuzzSource>().Get()).Detach();
  }();
  auto Stream = MakeRef<TMemoryStream>();
  if (Size > 0) Stream->WriteBuf(Data, static_cast<int32_t>(Size) - 1, static_cast<int32_t>(Size));
  Stream->SetPosition(0);
  auto Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromStream(Stream.Get())) return 0;
  const TSlideTiming Timing{3000, 0, 0};
  if (Ini->Sections()->GetCount() > 0)
    if (TIniObject* O = TIniList::FirstObject(Ini->Sections()->GetSection(0))) Exercise(O, Timing, Accessor);
  return 0;
}
