#pragma once
// Shows the debugger output (DebugOut) on standard error for the object's lifetime, for the
// tests that read its lines there; hidden again after, as the player starts.
#include "foundation/Log.h"

class TDebugOutputShown {
 public:
  TDebugOutputShown() { ShowDebugOutput(true); }
  ~TDebugOutputShown() { ShowDebugOutput(false); }
  TDebugOutputShown(const TDebugOutputShown&) = delete;
  TDebugOutputShown& operator=(const TDebugOutputShown&) = delete;
};
