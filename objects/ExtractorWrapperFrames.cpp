// TExtractorWrapper: the frame hand-out of one draw pass and the readiness check.
#include "objects/ExtractorWrapper.h"

#include "scene/Drawer3D.h"

void TExtractorWrapper::PrepareBuffers(T3DDrawer*) {}

void TExtractorWrapper::SeekTo(double, bool) {}

bool TExtractorWrapper::GetFrame(TVideoFrameItem& Out, double, double) {
  Out = TVideoFrameItem{};
  return false;
}

void TExtractorWrapper::ReleaseFrame() {}

int32_t TExtractorWrapper::FrameState(double) { return fsNotReady; }

void TExtractorWrapper::DropExtractor() { Extractor = nullptr; }
