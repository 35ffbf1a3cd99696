#pragma once
// TRunStackItem: one show the player returns to when a show opened from it closes.
#include <string>

#include "foundation/RefObject.h"

class TRunStackItem : public TRefObject {
 public:
  // The command line that reopens the show: "\"<show file>\" -slide <1-based slide>".
  std::u16string URI;
};
