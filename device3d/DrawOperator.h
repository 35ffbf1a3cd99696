#pragma once
// A draw operator: a pixel-shader program with its blend kind and parameter count.
#include <cstdint>

#include "foundation/ByteString.h"
#include "foundation/RefObject.h"

// A pixel-shader program with a blend kind; the renderer makes its shader code.
class TDrawOperator : public TRefObject {
 public:
  TDrawOperator(uint8_t BlendKind, const TByteString& Code, int32_t ParamCount)
      : BlendKind(BlendKind), Code(Code), ParamCount(ParamCount) {}

  uint8_t BlendKind;
  // The shader code (a built-in shader's source, or the name of a source).
  TByteString Code;
  // Number of pixel-shader parameters.
  int32_t ParamCount;
  // Set by the renderer once the shader code is made.
  bool Prepared = false;
};
