#pragma once
// TFocusHelper: the event list of one control tree on which styled controls hear that the
// way focus is shown changed (event 1). One per root control, kept in the root's tag list.
// The toolkit itself fires nothing on it.
#include "appframe/Events.h"

class TFrameControl;

class TFocusHelper : public TEvents {
 public:
  // Owner is the root control.
  explicit TFocusHelper(TRefObject* Owner) : TEvents(Owner, 16) {}
  // Whether controls draw their focused look (always, here).
  virtual bool ShowFocus() { return true; }
};

// The helper of Control's root, made and tagged there on first need; nil for a nil control.
TFocusHelper* GetFocusHelper(TFrameControl* Control);
