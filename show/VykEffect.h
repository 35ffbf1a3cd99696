#pragma once
// The transition descriptor: the compact form of one slide's transition that the scene layer's
// transition factory builds the effect from. Filled by the transition readers.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/Ref.h"

// Transition kinds (families); kind 12 plays an effect slide described by CustomNode.
enum : int32_t {
  vtkDissolve = 1,
  vtkHourHand = 2,
  vtkShapes = 3,
  vtkGates = 4,
  vtkPage = 5,
  vtkMosaic = 6,
  vtkPush = 7,
  vtkSlide = 8,
  vtkCurling = 9,
  vtkFlip = 10,
  vtkSwap = 11,
  vtkCustom = 12,
};

// One transition: its kind, parameters, option flags and (kind 12) effect-slide section.
class TVykEffect : public TRefObject {
 public:
  // The given kind, smooth line 0.001, everything else empty.
  explicit TVykEffect(int32_t AKind) : Kind(AKind) {}
  static TRef<TVykEffect> Create(int32_t AKind) { return MakeRef<TVykEffect>(AKind); }
  void Dispose() override;

  // Values below 0.1 become 0.001; others (a value that is not a number too) are kept.
  void SetSmoothLine(double Value);
  // A new descriptor with the same kind, name, smooth line and copies of the arrays, sharing
  // the custom section (one more reference); its variant count stays 0.
  TRef<TVykEffect> Clone() const;

  // Softness of the effect's edge; set through SetSmoothLine.
  double SmoothLine = 0.001;
  int32_t Kind;
  // Enabled combinations of action and direction; readers give no descriptor when it is 0.
  int32_t VariantCount = 0;
  std::vector<int32_t> IntParams;
  std::vector<float> FloatParams;
  // Action flags, direction flags and switches (0 or 1); after a random choice exactly one
  // variant is left set.
  std::vector<uint8_t> Options;
  // Empty in this player.
  std::u16string Name;
  // Kind 12: a detached copy of the effect slide's section (nil when none was found).
  TRef<TIniSection> CustomNode;
};
