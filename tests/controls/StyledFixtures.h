#pragma once
// Control trees for the styled controls' tests without a window: a root control on a frame
// device of any DPI (a formless TFormDevice, so text is measured by the text services), using
// the styles of a given store at that DPI.
#include <string>

#include "FrameFixtures.h"
#include "controls/ControlStyles.h"
#include "controls/DrawFrameForm.h"
#include "controls/RootControl.h"
#include "foundation/MemoryStream.h"
#include "foundation/ResourceStream.h"

namespace styledfix {

// A store of Text (UTF-8) in the light palette.
inline TRef<TStylesStore> TextStore(const std::string& Text) {
  framefix::StartControls();
  auto S = MakeRef<TMemoryStream>(std::vector<uint8_t>(Text.begin(), Text.end()));
  return MakeRef<TStylesStore>(S.Get(), u"lightcolors");
}

// A store of the built-in text in the light palette.
inline TRef<TStylesStore> BuiltInLightStore() {
  framefix::StartControls();
  TRef<TResourceStream> S = LoadResourceStream(u"STYLES");
  return MakeRef<TStylesStore>(S.Get(), u"lightcolors");
}

// A root control on a device of Dpi whose styles are Store's at that DPI.
struct TStyledTree {
  TStyledTree(TStylesStore* Store, float Dpi) {
    Device = MakeRef<TFormDevice>(Dpi, Dpi);
    Root = MakeRef<TRootControl>(TDrawFrame::CreateRoot(Device.Get()).Detach(), 0);
    Root->Styles = MakeRef<TControlStyles>(Store, Device.Get());
    Root->SetSize(400, 200);
  }
  // A mouse record of Kind routed from the root at (X, Y) of the root, with the held-button bits
  // of Shift.
  void Mouse(uint8_t Kind, int32_t X, int32_t Y, uint8_t Shift = 0, int32_t Button = 0) {
    Device->RouteMouse(Root->Frame, {X, Y}, {X, Y}, Shift, Kind, Button, true);
  }
  void Press(int32_t X, int32_t Y) { Mouse(mkDown, X, Y, msLeftHeld, mbLeft); }
  void DragTo(int32_t X, int32_t Y) { Mouse(mkMove, X, Y, msLeftHeld); }
  void Release(int32_t X, int32_t Y) { Mouse(mkUp, X, Y, 0, mbLeft); }
  // A key record of Action (0 up, 1 down) dispatched from the root; answers it.
  TRef<TKeyboardData> Key(uint16_t Code, uint8_t Action) {
    TRef<TKeyboardData> K = framefix::MakeKey(Code, 0, Action);
    TFrameControl::DispatchKey(Root.Get(), K.Get());
    return K;
  }
  ~TStyledTree() {
    Root = nullptr;
    FreeDeferredHandlers();
  }
  TRef<TFormDevice> Device;
  TRef<TRootControl> Root;
};

}  // namespace styledfix
