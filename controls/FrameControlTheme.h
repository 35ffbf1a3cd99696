#pragma once
// TFrameControlTheme: the base of the theme objects that draw a kind of control for one
// window's control styles. One theme of a class serves every control of those styles: it is
// kept in the list of custom styles of its style section, where GetTheme finds it or makes it.
#include <string_view>

#include "controls/ControlStyles.h"
#include "foundation/Ref.h"

class TFrameControlTheme;

// A class of themes: its virtual constructor and the test that an object is one of it.
struct TFrameControlThemeClass {
  TFrameControlTheme* (*Create)();
  bool (*IsInstance)(const TRefObject* Object);
};

// The base of shared per-section theme objects.
class TFrameControlTheme : public TRefObject {
 public:
  TRef<TControlStyles> Styles;  // the styles it was made for (a reference of its own)
  TStyleItem* Item = nullptr;        // the item of its section; not owned

  // Stores both (a reference to the styles).
  virtual void Init(TControlStyles* AStyles, TStyleItem* AItem);

  // The theme of Class among the custom styles of Styles' item Section; made through the
  // class's constructor, added to the list (which holds the reference) and initialised when
  // missing. Nil without styles, item or class.
  static TFrameControlTheme* GetTheme(TControlStyles* Styles, std::string_view Section,
                                      const TFrameControlThemeClass* Class);
};

// The class record of T (a TFrameControlTheme descendant made by its default constructor).
template <class T>
const TFrameControlThemeClass* ThemeClassOf() {
  static const TFrameControlThemeClass Info{
      [] { return static_cast<TFrameControlTheme*>(new T()); },
      [](const TRefObject* O) { return dynamic_cast<const T*>(O) != nullptr; }};
  return &Info;
}
