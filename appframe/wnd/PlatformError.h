#pragma once
// EPlatformError: the window system refused an operation (the text says what and why).
#include "foundation/Exceptions.h"

class EPlatformError : public TCommonException {
 public:
  using TCommonException::TCommonException;
};
