#include "objects/VykDialog.h"

#include "foundation/Assert.h"

TRef<TVykDialog> TVykDialog::Create(TVykSlideHost* Host, int32_t Index, TSlideProducer* Producer) {
  VYK_ASSERT(Host != nullptr, u"TVykDialog.Create needs a slide host");
  TRef<TVykDialog> Dialog(new TVykDialog);
  Dialog->OwnProps = MakeRef<TVykObjectProps>();
  Dialog->Construct(nullptr, Dialog->OwnProps.Get(), false);
  Dialog->LoopIndex = Index;
  Dialog->Host = Host;
  Dialog->Producer = Producer;
  Dialog->PosMode = 0;
  return Dialog;
}

void TVykDialog::Draw(T3DDrawer* Drawer) { (void)Drawer; }

float TVykDialog::GetSlideOpacity() { return Fade; }
