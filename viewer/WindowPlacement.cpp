#include "viewer/WindowPlacement.h"

TWindowSizeRequest ScreenModeOfProject(const TIniFile* Project) {
  (void)Project;
  return {};
}

int32_t ChooseDisplay() { return 0; }

TRect PlacementArea() { return {0, 0, 0, 0}; }

TWindowSizeRequest SaneWindowSize(TWindowSizeRequest Request) { return Request; }

TRect PlacementRect(const TRect& Area, TWindowSizeRequest Request, TPoint Frame) {
  (void)Request, (void)Frame;
  return Area;
}

void PlaceFormForShow(TXqForm* Form, const TWindowSizeRequest& Request) { (void)Form, (void)Request; }

TXqForm* FormOfServices(TFormServices* Services) {
  (void)Services;
  return nullptr;
}
