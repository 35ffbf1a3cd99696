#include "appframe/wnd/SystemColors.h"

namespace {
namespace systemcolors_impl {
constexpr uint32_t SystemColorTable[] = {
    0x00F0F0F0,  // BtnFace: (240, 240, 240)
    0x00000000,  // BtnText: black
    0x00F0F0F0,  // Menu: (240, 240, 240)
    0x00000000,  // MenuText: black
    0x00D77800,  // Highlight: (0, 120, 215)
    0x00FFFFFF,  // HighlightText: white
    0x006D6D6D,  // GrayText: (109, 109, 109)
    0x00D77800,  // MenuHighlight: (0, 120, 215)
};
}  // namespace systemcolors_impl
}  // namespace

uint32_t SystemColor(TSystemColor Color) { return systemcolors_impl::SystemColorTable[static_cast<uint8_t>(Color)]; }
