#pragma once
// TTextInputClient: the receiver of text typed into an edit control. It keeps the selection
// and hands the client events to one callback, which the form controller replaces with its
// own while the client is attached to a form.
#include <cstdint>
#include <string>

#include "appframe/InputTypes.h"
#include "foundation/Method.h"
#include "foundation/RefObject.h"

class TTextInputClient;

// Client events.
enum : uint8_t {
  tceSelectionChanged = 0,
  tceKeyInputBegins = 1,
  tceKeyInputEnds = 2,
  tceKeyOffered = 3,  // HandleKey: Key and KeyShift hold the key; the owner sets KeyTaken
};

// The callback of a client: (client, event, parameter) -> the answer CallClient gives.
using TTextInputCallback = TMethod<bool(TTextInputClient* Client, uint8_t Event, intptr_t Param)>;

// The two ends of a selection; either may be the larger.
struct TTextSelection {
  int32_t Start = 0;
  int32_t End = 0;
};

class TTextInputClient : public TRefObject {
 public:
  // Stores Selection and tells the callback (event 0); an unchanged selection: true, nothing else.
  virtual bool SetSelection(const TTextSelection& Selection);
  // Replaces Length characters from Start with Text (the edit control's text).
  virtual bool ReplaceText(const std::u16string& Text, int32_t Start, int32_t Length) = 0;
  // Count characters of the text from Start.
  virtual void GetText(std::u16string& Text, int32_t Start, int32_t Length) = 0;
  virtual int32_t GetTextLength() = 0;

  // The callback called with (Client, Event, 0) when both exist; its answer, else false.
  static bool CallClient(TTextInputClient* Client, uint8_t Event);
  // Replaces the selection with Text and puts both ends after it.
  static void InsertText(TTextInputClient* Client, const std::u16string& Text);
  // Offers a typed key to the client's owner (event 3): false for no client, with Ctrl held,
  // for Tab, Enter and Escape and for the edit commands' keys; else true when the owner took it.
  static bool HandleKey(TTextInputClient* Client, int32_t Key, TShiftState Shift);
  // The edit command of a key: 1 left, 2 right, 3 up, 4 down, 5 line start, 6 line end,
  // 7 text start, 8 text end, 9 page up, 10 page down, 11 word left, 12 word right; 0 none.
  static int32_t EditCommandForKey(int32_t Key, TShiftState Shift);
  // Puts Callback in place and returns the one it replaces (an empty one for no client).
  static TTextInputCallback SwapClientCallback(TTextInputClient* Client, const TTextInputCallback& Callback);

  const TTextSelection& Selection() const { return FSelection; }
  TTextInputCallback Callback;
  int32_t Key = 0;
  int32_t KeyShift = 0;
  bool KeyTaken = false;

 private:
  TTextSelection FSelection;
};
