#pragma once
// Integer clamping and scaling.
#include <cstdint>

inline int32_t ClampInt(int32_t V, int32_t Lo, int32_t Hi) { return V < Lo ? Lo : (V > Hi ? Hi : V); }
// A*B computed in 64 bits, divided by C with truncation toward zero (the low 32 bits of the
// quotient). C = 0 is an assertion failure.
int32_t MulDivTrunc(int32_t A, int32_t B, int32_t C);
