/*
 * Reads counts and floats from a stream and ends the read with a logged exception when a value
 * fails its check.
 */
#include "text/StreamChecks.h"

#include <cmath>

#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Stream.h"

void RefuseTextStream(const char16_t* Subject, const std::u16string& Why) {
  GetLog()->Log(std::u16string(Subject) + u" refused: " + Why);
  throw EStreamReadError(std::u16string(Subject) + u": " + Why);
}

int32_t ReadFittingCount(TStream* Stream, int64_t ItemBytes, const char16_t* What, const char16_t* Subject) {
  const int32_t Count = Stream->ReadInt32();
  // Dividing the remaining bytes avoids a product that could overflow: with 100 bytes left and 8
  // per item, 12 passes and 13 is refused. ItemBytes must not be zero.
  if (Count < 0 || Count > Stream->GetRemaining() / ItemBytes)
    RefuseTextStream(Subject, std::u16string(What) + u" " + IntToStr(Count) + u" does not fit the stream");
  return Count;
}

float ReadFiniteSingle(TStream* Stream, const char16_t* What, const char16_t* Subject) {
  const float V = Stream->ReadSingle();
  if (!std::isfinite(V)) RefuseTextStream(Subject, std::u16string(What) + u" is not a finite number");
  return V;
}
