// xkeys: presses physical keys through XTEST, by their place on the keyboard, so that the
// server's keyboard layout decides what they mean (xdotool's "key" sends keysyms: it looks for,
// or remaps, a key that gives the keysym and resets the layout group, which hides what a layout
// does). Each argument is a chord: key names joined by "+" ("RALT+AD01" is AltGr with the key in
// the US "Q" place), pressed in order and released in the reverse order. A key is named by its
// XKB name (AD01, AE05, RTRN, SPCE, LFSH, RALT, LEFT, ...; see `xkbcomp $DISPLAY -` for the
// server's) or by its X keycode in decimal. The events are synced to the server before the next
// chord, and the server takes each one 8 ms after the one before. Exits 0 when every chord was sent, 1 when the display or XTEST is missing, 2 on a usage
// error or an unknown key name.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
namespace xkeys_impl {

// The keycode of an XKB key name (or a decimal keycode); 0 when the server knows no such key.
unsigned KeycodeOf(Display* D, XkbDescPtr Desc, const std::string& Name) {
  char* End = nullptr;
  const unsigned long Number = std::strtoul(Name.c_str(), &End, 10);
  if (!Name.empty() && End && *End == 0) return Number >= 8 && Number <= 255 ? static_cast<unsigned>(Number) : 0;
  if (Name.size() > XkbKeyNameLength) return 0;
  for (int K = Desc->min_key_code; K <= Desc->max_key_code; ++K)
    if (std::strncmp(Desc->names->keys[K].name, Name.c_str(), XkbKeyNameLength) == 0) return static_cast<unsigned>(K);
  // Aliases (LatQ for AD01 and the like).
  for (int A = 0; A < Desc->names->num_key_aliases; ++A)
    if (std::strncmp(Desc->names->key_aliases[A].alias, Name.c_str(), XkbKeyNameLength) == 0)
      return KeycodeOf(D, Desc, std::string(Desc->names->key_aliases[A].real, strnlen(Desc->names->key_aliases[A].real,
                                                                                     XkbKeyNameLength)));
  return 0;
}

std::vector<std::string> Split(const std::string& Chord) {
  std::vector<std::string> Parts;
  size_t Start = 0;
  while (true) {
    const size_t Plus = Chord.find('+', Start);
    Parts.push_back(Chord.substr(Start, Plus == std::string::npos ? std::string::npos : Plus - Start));
    if (Plus == std::string::npos) return Parts;
    Start = Plus + 1;
  }
}

}  // namespace xkeys_impl
}  // namespace

int main(int argc, char** argv) {
  using namespace xkeys_impl;
  if (argc < 2) {
    std::fputs("usage: xkeys CHORD... (a chord: KEY[+KEY...], a key: an XKB key name or an X keycode)\n", stderr);
    return 2;
  }
  Display* D = XOpenDisplay(nullptr);
  if (!D) {
    std::fputs("xkeys: cannot open the display\n", stderr);
    return 1;
  }
  int Event, Error, Major, Minor;
  if (!XTestQueryExtension(D, &Event, &Error, &Major, &Minor)) {
    std::fputs("xkeys: the server has no XTEST extension\n", stderr);
    XCloseDisplay(D);
    return 1;
  }
  XkbDescPtr Desc = XkbGetMap(D, 0, XkbUseCoreKbd);
  if (!Desc || XkbGetNames(D, XkbKeyNamesMask | XkbKeyAliasesMask, Desc) != Success) {
    std::fputs("xkeys: cannot read the keyboard's key names\n", stderr);
    XCloseDisplay(D);
    return 1;
  }
  // Every chord is checked before any key is pressed.
  std::vector<std::vector<unsigned>> Chords;
  for (int I = 1; I < argc; ++I) {
    std::vector<unsigned> Keys;
    for (const std::string& Name : Split(argv[I])) {
      const unsigned Code = KeycodeOf(D, Desc, Name);
      if (!Code) {
        std::fprintf(stderr, "xkeys: no key %s on this keyboard\n", Name.c_str());
        XkbFreeKeyboard(Desc, 0, True);
        XCloseDisplay(D);
        return 2;
      }
      Keys.push_back(Code);
    }
    Chords.push_back(Keys);
  }
  // Each event comes a few milliseconds after the one before, as from a keyboard: events of one
  // server time are not what a keyboard sends (SDL drops some releases of such a burst).
  constexpr unsigned long Apart = 8;
  for (const std::vector<unsigned>& Keys : Chords) {
    for (unsigned K : Keys) XTestFakeKeyEvent(D, K, True, Apart);
    for (auto It = Keys.rbegin(); It != Keys.rend(); ++It) XTestFakeKeyEvent(D, *It, False, Apart);
    XSync(D, False);
  }
  XkbFreeKeyboard(Desc, 0, True);
  XCloseDisplay(D);
  return 0;
}
