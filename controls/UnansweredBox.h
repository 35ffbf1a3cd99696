#pragma once
// What a box of the program leaves behind where nobody can answer it: its caption and text as
// lines on standard error (a bare CR of the text would let the next line overwrite it on a
// terminal), and, for a box whose window cannot show itself, the log line and the answer given
// without a display. The player's start-up, its launcher and the toolkit's boxes all come
// down here.
#include <string_view>

class TFormServices;

// Writes "<Caption>: <Text>" as lines to standard error, each CR of Text as a line feed. The
// lines show a file-name byte that is not UTF-8 as "\xNN" (NativePath.h).
void WriteBoxToStdErr(std::u16string_view Caption, std::u16string_view Text);
// Text and a line feed to standard error, flushed (for what nobody can be asked about).
void WriteStdErrLine(std::u16string_view Text);
// Whether Box (its layout done, not yet shown) can show itself: its window takes what the
// form draws. When not (a window system that gives the window no pixels), "<Kind> \"<Caption>\":
// <Text>" goes to the log and the box to standard error, once, and the caller answers as
// without a display instead of waiting for an answer nobody can see to give.
bool BoxCanShow(TFormServices* Box, std::u16string_view Kind, std::u16string_view Caption, std::u16string_view Text);
