/*
 * Picks a navigation bar by kind: the video factory takes "video" and hands every other kind to
 * the grid factory.
 */
#include "viewer/Viewer.h"

#include "imaging/CustomNavBar.h"
#include "viewer/NavBar.h"
#include "viewer/Translation.h"
#include "viewer/VideoNavBar.h"

namespace {

// The factory the video bar's found when it was installed.
TCreateNavBarFunc PreviousNavBarFactory = nullptr;

TRef<TCustomNavBar> CreateGridNavBar(const std::u16string&) { return TRef<TCustomNavBar>(new TNavBar); }

TRef<TCustomNavBar> CreateVideoNavBar(const std::u16string& Kind) {
  if (Kind == u"video") return TRef<TCustomNavBar>(new TVideoNavBar);
  return PreviousNavBarFactory ? PreviousNavBarFactory(Kind) : nullptr;
}

}  // namespace

// Generated from resources/ by vyk_add_resources.
void RegisterViewerResources();

void InitializeViewer() {
  RegisterViewerResources();
  InitializeTranslation();
  // A repeated call leaves the installed chain as it is.
  if (CreateNavBar == &CreateVideoNavBar) return;
  CreateNavBar = &CreateGridNavBar;
  // Must precede the next assignment: saved after it, the video factory would call itself
  // endlessly for other kinds.
  PreviousNavBarFactory = CreateNavBar;
  CreateNavBar = &CreateVideoNavBar;
}
