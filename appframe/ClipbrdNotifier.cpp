/*
 * Keeps the linked list of clipboard observers and switches the application window's listening on
 * with the first and off with the last.
 */
#include "appframe/ClipbrdNotifier.h"

#include <vector>

#include "appframe/DisposeFailure.h"
#include "appframe/PlatformApplication.h"
#include "foundation/Ref.h"

namespace {
TClipbrdNotifier* Head = nullptr;
}

TClipbrdNotifier* ClipbrdNotifiers() { return Head; }

TClipbrdNotifier::TClipbrdNotifier() {
  Next = Head;
  Head = this;
  if (!Next)
    if (TPlatformApplication* App = PlatformApplication()) App->SetClipboardListening(true);
}

void TClipbrdNotifier::Dispose() {
  bool Found = false;
  // P points at the link itself, so unlinking the head needs no special case.
  for (TClipbrdNotifier** P = &Head; *P; P = &(*P)->Next) {
    if (*P == this) {
      *P = Next;
      Next = nullptr;
      Found = true;
      break;
    }
  }
  if (!Head)
    if (TPlatformApplication* App = PlatformApplication()) App->SetClipboardListening(false);
  Method = nullptr;
  TRefObject::Dispose();
  if (!Found) VYK_DISPOSE_FAIL(u"TClipbrdNotifier: not in the notifier list");
}

void TClipbrdNotifier::Notify() {
  if (Method) Method(this);
}

void NotifyClipbrdNotifiers() {
  // Handlers may add or release notifiers, so the walk uses a counted snapshot; one added
  // meanwhile waits for the next change.
  std::vector<TRef<TClipbrdNotifier>> All;
  for (TClipbrdNotifier* P = Head; P; P = P->Next) All.push_back(ShareRef(P));
  for (auto It = All.rbegin(); It != All.rend(); ++It) (*It)->Notify();
}
