#include "viewer/InputMapping.h"

#include "foundation/IniFile.h"
#include "viewer/MouseMoveDetector.h"

void TKeyMap::Dispose() {
  Next.Reset();
  TRefObject::Dispose();
}

TRef<TInputMappingClass> TInputMappingClass::Create(const TIniFile* Project) {
  TRef<TInputMappingClass> Result(new TInputMappingClass());
  Result->Build(Project);
  return Result;
}

void TInputMappingClass::Build(const TIniFile*) {}

void TInputMappingClass::Dispose() {
  for (auto& Chain : Keys) Chain.Reset();
  MoveDetector.Reset();
  AnyKey.Reset();
  TRefObject::Dispose();
}

TKeyMap* TInputMappingClass::AddKey(int32_t, int32_t, uint8_t, uint8_t, uint8_t) { return nullptr; }

const TVykActionInfo* TInputMappingClass::MapKey(TShiftState, int32_t, int32_t) const { return nullptr; }

void TInputMappingClass::MapMouse(TVykActionInfo& Action, TShiftState, int32_t, int32_t, int32_t, int32_t) {
  Action = TVykActionInfo();
}

TVykActionInfo TInputMappingClass::MouseTextAction(std::u16string_view) { return {}; }
