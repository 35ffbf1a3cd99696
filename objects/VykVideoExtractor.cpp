// TVykVideoExtractor: the worker loop, frame hand-out and seeking.
#include "objects/VykVideoExtractor.h"

#include "foundation/Assert.h"

TRef<TVykVideoExtractor> TVykVideoExtractor::Create(TFrameSource* ASource, bool AOwnsSource) {
  VYK_ASSERT(ASource != nullptr, "TVykVideoExtractor.Create: no source");
  TRef<TVykVideoExtractor> E(new TVykVideoExtractor);
  E->Source = ASource;
  E->OwnsSource = AOwnsSource;
  E->Params = ASource->Params;
  return E;
}

void TVykVideoExtractor::AddTexture(TYUVImage*) {}
void TVykVideoExtractor::ReturnFrame(TVideoFrameItem& Item) { Item = TVideoFrameItem{}; }
bool TVykVideoExtractor::TakeFrame(TVideoFrameItem& Item, double, double) {
  Item = TVideoFrameItem{};
  return false;
}
void TVykVideoExtractor::Seek(double, bool) {}
TFrameInterval TVykVideoExtractor::FrameTimes(int32_t) const { return {}; }
int32_t TVykVideoExtractor::FrameAt(double) const { return 0; }
int32_t TVykVideoExtractor::PoolFrame(int32_t) { return NoVideoFrame; }
int32_t TVykVideoExtractor::PoolSize() { return 0; }
void TVykVideoExtractor::Stop() { Terminate(); }
void TVykVideoExtractor::Dispose() {
  if (OwnsSource && Source) RefRelease(Source);
  Source = nullptr;
  TActiveMonitor::Dispose();
}
void TVykVideoExtractor::Run() {}
void TVykVideoExtractor::TextureLost(TYUVImage*) {}
