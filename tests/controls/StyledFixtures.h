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

namespace styledfix {

// A store of Text (UTF-8) in the light palette.
inline TRef<TStylesStore> TextStore(const std::string& Text) {
  framefix::StartControls();
  auto S = MakeRef<TMemoryStream>(std::vector<uint8_t>(Text.begin(), Text.end()));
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
  ~TStyledTree() {
    Root = nullptr;
    FreeDeferredHandlers();
  }
  TRef<TFormDevice> Device;
  TRef<TRootControl> Root;
};

}  // namespace styledfix
