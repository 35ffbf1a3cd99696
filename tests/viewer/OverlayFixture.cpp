/*
 * Builds what the overlay tests run on: a memory source filled with skins and logo files, and
 * slides and dialogs made from ini text. The constructor fills the source before opening the
 * accessor that overlays are later created through. Dialogs take another path, each from a small
 * producer show of its own. The object factory hook is global, so it is swapped for the lifetime
 * of one world and then put back.
 */
#include "viewer/OverlayFixture.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "foundation/FileStream.h"
#include "foundation/UTF8.h"
#include "objects/ObjectFactory.h"
#include "support/ToolScript.h"

namespace overlayfix {

namespace {

const char* const LogoShow =
    R"({"slides": [{}], "files": {"logo400.png": {"png": [400, 200, "#FF0000"]},)"
    R"( "logo4000.png": {"png": [4000, 2000, "#FF0000"]},)"
    R"( "graded.png": {"png": [40, 20, "#FF0000"], "icc": "a profile of its own"},)"
    R"( "notes.txt": {"text": "not a picture"}}})";

}  // namespace

std::string LogoBytes(const std::string& Name) {
  // A function-level static, so the script runs once per process, at the first call, and later
  // calls read the same folder.
  static const std::string Folder = ToolScriptOutput("make_testshow.py", {"--folder", "--json", LogoShow});
  std::ifstream In(Folder + "/show/" + Name, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

std::string DialogSections(const std::string& BoxLines) {
  // Lines land before the first object and so belong to the section itself, while BoxLines come
  // last among the box's own lines.
  auto Section = [&](const std::string& Name, const std::string& Lines) {
    return "[dialog_" + Name + "]\n" + Lines + "object Container:Root\nGUID={" + Name +
           "}\nobject Box:Box\nGUID={box" + Name + "}\nSize=32,32\nFitMode=None\nColor1=#FFFFFF\n" + BoxLines +
           "end\nend\n";
  };
  return Section("A", "") + Section("B", "DialogPause=0\n") + Section("C", "");
}

TOverlayWorld::TOverlayWorld() {
  navfix::StartViewerTests();
  InitializeFileStreams();
  // The library's own kinds for the dialogs, for this world only: a test after it finds the
  // factory it had.
  FSavedFactory = ObjectFactoryHook;
  ObjectFactoryHook = &CreateSlideObject;
  Source->PutPictures(u"skins\\grid\\");
  Source->PutPictures(u"/skins/video/");
  Source->Put(UTF8ToWide(GridSkin), navfix::TGridSkin().Text());
  Source->Put(UTF8ToWide(VideoSkin), navfix::TVideoSkin().Text());
  for (const char* Name : {"logo400.png", "logo4000.png", "graded.png", "notes.txt"})
    Source->Put(u"logos\\" + UTF8ToWide(Name), LogoBytes(Name));
  Accessor.Reset(new TFileAccessor(Source.Get()));
}

TOverlayWorld::~TOverlayWorld() {
  // The shows go while CreateSlideObject is still hooked; the earlier factory returns only
  // afterwards.
  Shows.clear();
  ObjectFactoryHook = FSavedFactory;
}

TRef<TThirdSlide> TOverlayWorld::Make(const std::string& Main, TPoint View, bool NoNavigation, TRootItem* Root) {
  Options = ShowTreeOf("[Main]\n" + Main);
  return CreateThirdSlide(Accessor.Get(), Options.Get(), 60000, 1.0, View, {}, {}, {}, {}, NoNavigation, Root, nullptr,
                          Lock.Get());
}

TRef<TVykDialog> TOverlayWorld::Dialog(const std::u16string& Name, const std::string& BoxLines) {
  // Each call adds a show, so dialogs from earlier calls keep their producers.
  Shows.push_back(std::make_unique<producer_fixtures::TProducerShow>(
      producer_fixtures::ProducerShow({5000}, "opt_scr_width=64\nopt_scr_height=64\n", {}, DialogSections(BoxLines)),
      TPoint{64, 64}));
  return Shows.back()->Producer->ProduceDialog(Name);
}

// Without a bitmap the size is 0 and the rectangle shrinks to the position. Only the axes'
// diagonal parts count, so rotation is ignored. Edges round separately: X 10.4 with a 401 pixel
// bitmap at scale 0.5 gives 10 to 211.
TRect EntryRect(const TBmpData& E) {
  TBitmap* B = E.Image ? E.Image->GetBitmap() : nullptr;
  const double W = B ? B->Width() : 0, H = B ? B->Height() : 0;
  return {static_cast<int32_t>(std::lround(E.Position.X)), static_cast<int32_t>(std::lround(E.Position.Y)),
          static_cast<int32_t>(std::lround(E.Position.X + E.AxisX.X * W)),
          static_cast<int32_t>(std::lround(E.Position.Y + E.AxisY.Y * H))};
}

}  // namespace overlayfix
