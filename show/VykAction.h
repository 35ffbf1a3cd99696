#pragma once
// Actions: the record by which the whole player describes what should happen (from a click
// on a show object, a key or a mouse mapping), and the command language of show objects.
#include <cstdint>
#include <string>
#include <string_view>

// An action: Type 0 is none; Index is a slide index for type 7 (-1 when Text names the slide).
struct TVykActionInfo {
  int32_t Type = 0;
  int32_t Index = 0;
  std::u16string Text;
};

// Action types.
enum : int32_t {
  vatNone = 0,
  vatExit = 1,
  vatPrevSlide = 2,
  vatNextSlide = 3,
  vatHelp = 4,
  vatPause = 5,
  vatPrint = 6,
  vatGotoSlide = 7,
  vatOpenWebSite = 8,
  vatWriteEmail = 9,
  vatRunApp = 10,
  vatRunAppAndExit = 11,
  vatRunPresentation = 12,
  vatStop = 13,
  vatRunPresentationAndReturn = 14,
  vatOpenDialog = 15,
  vatCloseDialog = 16,
  vatSaveSlide = 17,
  vatChangePrinter = 18,
};

void SetActionInfo(TVykActionInfo& Info, int32_t Type, int32_t Index, std::u16string_view Text);

// The command code of a command text (0 when it is none) and its argument, cut by position
// from the unchanged text: after "gotoslide(" up to the last character, after any other
// prefix and one more character up to the last two (the form prefix, quote, argument, quote,
// ")"). Codes are this module's own; ActionFromCommand maps them to action types.
int32_t ParseActionCommand(std::u16string_view Command, std::u16string& Argument);
// The action a show object's command text asks for; the empty action for anything unknown.
TVykActionInfo ActionFromCommand(std::u16string_view Command);
