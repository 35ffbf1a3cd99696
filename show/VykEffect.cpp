/*
 * Releases, clamps and copies the transition descriptor; a clone shares the custom section, so an
 * edit through one shows in both.
 */
#include "show/VykEffect.h"

void TVykEffect::Dispose() {
  CustomNode = nullptr;
  TRefObject::Dispose();
}

void TVykEffect::SetSmoothLine(double Value) { SmoothLine = Value < 0.1 ? 0.001 : Value; }

TRef<TVykEffect> TVykEffect::Clone() const {
  auto R = Create(Kind);
  R->SmoothLine = SmoothLine;
  R->IntParams = IntParams;
  R->FloatParams = FloatParams;
  R->Options = Options;
  R->Name = Name;
  R->CustomNode = CustomNode;
  return R;
}
