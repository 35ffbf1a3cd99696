#pragma once
// A transition as the tables of the transition tests write it (its kind and the parameters of
// its effect), and the filter holder a slide carries for it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/Ref.h"
#include "show/VykEffect.h"
#include "show/VykFilter.h"

namespace transition_case {

struct TTransitionCase {
  const char* Name;
  int32_t Kind;
  std::vector<uint8_t> Options;
  std::vector<int32_t> Ints;
  std::vector<float> Floats;
};

// Size options with only option K chosen.
inline std::vector<uint8_t> OneHot(std::size_t Size, std::size_t K) {
  std::vector<uint8_t> O(Size, 0);
  O[K] = 1;
  return O;
}

// The holder of T, 2 s long with soft edges of 5 % of the width, Time seconds into it.
inline TRef<TVykFilter> MakeHolder(const TTransitionCase& T, double Time) {
  TRef<TVykFilter> Holder = MakeRef<TVykFilter>();
  Holder->Effect = TVykEffect::Create(T.Kind);
  Holder->Effect->Options = T.Options;
  Holder->Effect->IntParams = T.Ints;
  Holder->Effect->FloatParams = T.Floats;
  Holder->Duration = 2;
  Holder->Time = Time;
  Holder->Smoothness = 0.05f;
  return Holder;
}

}  // namespace transition_case
