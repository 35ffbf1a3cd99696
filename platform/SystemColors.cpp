/*
 * Looks system colours up in a fixed table indexed by ordinal, so its entries must follow
 * TSystemColor's order.
 */
#include "platform/SystemColors.h"

namespace {
namespace systemcolors_impl {
constexpr uint32_t SystemColorTable[] = {
    0x00F0F0F0,  // BtnFace: (240, 240, 240)
    0x00000000,  // BtnText: black
};
}  // namespace systemcolors_impl
}  // namespace

uint32_t SystemColor(TSystemColor Color) { return systemcolors_impl::SystemColorTable[static_cast<uint8_t>(Color)]; }
