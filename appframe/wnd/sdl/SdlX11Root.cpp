#include "appframe/wnd/sdl/SdlX11Root.h"

#include <SDL.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/Log.h"

namespace {
namespace sdlx11root_impl {

// A resource database and a colour profile are some kilobytes; 4 MiB is more than any desktop
// sets, and a property longer than that is taken for none.
constexpr uint32_t MostWords = 1 << 20;

struct TXcbFree {
  void operator()(void* P) const { std::free(P); }
};
template <class T>
using TXcbReply = std::unique_ptr<T, TXcbFree>;

// The connection's default screen (the one DISPLAY names), null when it names none.
const xcb_screen_t* XcbDefaultScreen(xcb_connection_t* C, int Number) {
  for (auto It = xcb_setup_roots_iterator(xcb_get_setup(C)); It.rem; --Number, xcb_screen_next(&It))
    if (Number == 0) return It.data;
  return nullptr;
}

// The bytes of a property of format 8, whole; false (and a line in the log) when it is longer
// than MostWords.
bool WholeProperty(const xcb_get_property_reply_t* R, const char16_t* What) {
  if (R->bytes_after == 0) return true;
  GetLog()->Log(u"The X server's " + std::u16string(What) + u" is longer than 4 MiB: it is left aside");
  return false;
}

// XCB, not Xlib: opening waits for the set-up alone (Xlib also asks for its extensions and
// reads the resources anyway).
bool ReadX11Root(TSdlX11Root& Root) {
  int Number = 0;
  xcb_connection_t* C = xcb_connect(nullptr, &Number);
  std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> Hold(C, xcb_disconnect);
  const xcb_screen_t* Screen = xcb_connection_has_error(C) ? nullptr : XcbDefaultScreen(C, Number);
  if (!Screen) return false;
  Root.Depth = Screen->root_depth;
  // Both requests go out before either answer is waited for.
  constexpr char IccName[] = "_ICC_PROFILE";
  const xcb_get_property_cookie_t ResourcesAsked =
      xcb_get_property(C, 0, Screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, MostWords);
  const xcb_intern_atom_cookie_t IccAtomAsked = xcb_intern_atom(C, 1, sizeof IccName - 1, IccName);
  if (TXcbReply<xcb_get_property_reply_t> R{xcb_get_property_reply(C, ResourcesAsked, nullptr)};
      R && R->type == XCB_ATOM_STRING && R->format == 8 && WholeProperty(R.get(), u"resource database")) {
    Root.HasResources = true;
    Root.Resources.assign(static_cast<const char*>(xcb_get_property_value(R.get())),
                          xcb_get_property_value_length(R.get()));
  }
  TXcbReply<xcb_intern_atom_reply_t> IccAtom{xcb_intern_atom_reply(C, IccAtomAsked, nullptr)};
  if (!IccAtom || IccAtom->atom == XCB_ATOM_NONE) return true;  // no profile was ever set
  TXcbReply<xcb_get_property_reply_t> P{xcb_get_property_reply(
      C, xcb_get_property(C, 0, Screen->root, IccAtom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, MostWords), nullptr)};
  if (P && P->format == 8 && WholeProperty(P.get(), u"colour profile (_ICC_PROFILE)")) {
    const auto* Bytes = static_cast<const uint8_t*>(xcb_get_property_value(P.get()));
    Root.IccProfile.assign(Bytes, Bytes + xcb_get_property_value_length(P.get()));
  }
  return true;
}

}  // namespace sdlx11root_impl
}  // namespace

const TSdlX11Root* SdlX11Root() {
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (!Driver || std::strcmp(Driver, "x11") != 0) return nullptr;
  static std::once_flag Asked;
  static TSdlX11Root Root;
  static bool Read = false;
  std::call_once(Asked, [] { Read = sdlx11root_impl::ReadX11Root(Root); });
  return Read ? &Root : nullptr;
}
