#include "controls/HyperlinkHelper.h"

#include "controls/FrameCaption.h"

THyperlinkHelper::THyperlinkHelper(TFrameCaption* ACaption) : Caption(ACaption) {}
void THyperlinkHelper::Dispose() { TEventHandler::Dispose(); }
void THyperlinkHelper::SetPlain(bool Flag) { Plain = Flag; }
void THyperlinkHelper::SetPassive(bool Flag) { Passive = Flag; }
void THyperlinkHelper::SetLink(bool Flag) { Link = Flag; }
void THyperlinkHelper::ApplyFont() {}
void THyperlinkHelper::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  TEventHandler::HandleEvent(Sender, Code, Data);
}
THyperlinkHelper* GetHyperlinkHelper(TFrameCaption* Caption) {
  (void)Caption;
  return nullptr;
}
