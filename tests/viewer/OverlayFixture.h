#pragma once
// The overlay tests' world: an in-memory show with the navigation skins of NavFixture, logos
// written by tests/tools/make_testshow.py (a 400 x 200 and a 4000 x 2000 red picture, a green
// one with an embedded profile, a text file), overlays built from "Main" lines, and dialogs
// produced from dialog sections.
#include <string>

#include "foundation/Locks.h"
#include "foundation/Ref.h"
#include "objects/ObjectFactory.h"
#include "objects/ProducerFixture.h"
#include "objects/VykObject.h"
#include "objects/VykDialog.h"
#include "scene/DrawParams.h"
#include "viewer/NavFixture.h"
#include "viewer/ThirdSlide.h"

namespace overlayfix {

// The bytes of a logo file of the fixture show ("logo400.png", "logo4000.png", "graded.png",
// "notes.txt").
std::string LogoBytes(const std::string& Name);

// The grid skin's name in the show, and the video skin's.
inline const std::string GridSkin = "skins\\grid\\grid.ini";
inline const std::string VideoSkin = "/skins/video/video.ini";

// Dialog sections: "A" and "C" pause the show, "B" does not; each holds one 32 x 32 box named
// "Box" (with "BoxLines") in the middle of its 64 x 64 area.
std::string DialogSections(const std::string& BoxLines = "");

// Shows, overlays and dialogs for one test.
class TOverlayWorld {
 public:
  TOverlayWorld();
  ~TOverlayWorld();
  // An overlay built from the "Main" lines Main, with the project lock held around its reads.
  TRef<TThirdSlide> Make(const std::string& Main, TPoint View = {1920, 1080}, bool NoNavigation = false,
                         TRootItem* Root = nullptr);
  // The dialog Name of a 64 x 64 show holding DialogSections(BoxLines).
  TRef<TVykDialog> Dialog(const std::u16string& Name, const std::string& BoxLines = "");

  TRef<navfix::TMemSource> Source{new navfix::TMemSource};
  TRef<TFileAccessor> Accessor;
  TRef<TIniFile> Options;
  TRef<TCriticalSection> Lock = MakeRef<TCriticalSection>();
  // The producers the dialogs came from (their dialogs refer to them).
  std::vector<std::unique_ptr<producer_fixtures::TProducerShow>> Shows;

 private:
  TObjectFactoryFunc FSavedFactory = nullptr;
};

// The rectangle an entry covers in the overlay's area, rounded.
TRect EntryRect(const TBmpData& E);

}  // namespace overlayfix
