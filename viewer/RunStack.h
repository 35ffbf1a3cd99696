#pragma once
// The run stack of the main form: one entry for every show opened from a show with "open
// another show and come back", holding the command line that reopens the show it left.
#include <cstdint>
#include <utility>
#include <string>

#include "foundation/RefObject.h"
#include "foundation/NumberText.h"

// One show to return to.
class TRunStackItem : public TRefObject {
 public:
  TRunStackItem() = default;
  explicit TRunStackItem(std::u16string AURI) : URI(std::move(AURI)) {}
  // A command line: the show's path in double quotes, " -slide " and the 1-based slide.
  std::u16string URI;
};

// The URI that reopens ShowFile at the slide of 0-based index SlideIndex.
inline std::u16string RunStackURI(const std::u16string& ShowFile, int32_t SlideIndex) {
  return u"\"" + ShowFile + u"\" -slide " + IntToStr(static_cast<int64_t>(SlideIndex) + 1);
}
