// The text input client: selection changes, text insertion over the selection, keys offered
// to the client's owner and the edit commands of the navigation keys.
#include "appframe/TextInputClient.h"

#include <gtest/gtest.h>

#include <vector>

#include "appframe/wnd/VirtualKeys.h"
#include "foundation/Ref.h"

namespace {
namespace textinputtest {

// A client over a string, recording the events its callback gets.
class TStringClient : public TTextInputClient {
 public:
  std::u16string Text = u"abcdefgh";
  std::vector<uint8_t> Events;
  // With TakeKeys the callback claims offered keys; with Refuse the client rejects each
  // replacement before touching Text.
  bool TakeKeys = false;
  bool Refuse = false;

  // Start must lie within Text, since std::u16string::replace throws beyond its end. The false
  // result tells the caller that nothing changed.
  bool ReplaceText(const std::u16string& T, int32_t Start, int32_t Length) override {
    if (Refuse) return false;
    Text.replace(static_cast<size_t>(Start), static_cast<size_t>(Length), T);
    return true;
  }
  void GetText(std::u16string& T, int32_t Start, int32_t Length) override {
    T = Text.substr(static_cast<size_t>(Start), static_cast<size_t>(Length));
  }
  int32_t GetTextLength() override { return static_cast<int32_t>(Text.size()); }

  // A key is claimed through KeyTaken and not through the result, which is true only for
  // tceKeyInputBegins. That lets the tests tell the two answers apart.
  bool OnEvent(TTextInputClient* Client, uint8_t Event, intptr_t) {
    Events.push_back(Event);
    if (Event == tceKeyOffered && TakeKeys) Client->KeyTaken = true;
    return Event == tceKeyInputBegins;
  }
  // Kept out of construction so that a test can also use a client that has no callback.
  void Attach() { Callback = MakeMethod<&TStringClient::OnEvent>(this); }
};

}  // namespace textinputtest
}  // namespace

using textinputtest::TStringClient;

TEST(TextInputClient, InsertTextReplacesTheSelectionEitherWayRound) {
  auto C = MakeRef<TStringClient>();
  C->Attach();
  // The selection runs backwards but still covers 2 to 5, the text "cde". Replacing it with two
  // characters puts the caret at 2 + 2 = 4, and that move is the second event.
  EXPECT_TRUE(C->SetSelection({5, 2}));
  EXPECT_EQ(C->Events, std::vector<uint8_t>{tceSelectionChanged});
  TTextInputClient::InsertText(C.Get(), u"XY");
  EXPECT_EQ(C->Text, u"abXYfgh");
  EXPECT_EQ(C->Selection().Start, 4);
  EXPECT_EQ(C->Selection().End, 4);
  EXPECT_EQ(C->Events, (std::vector<uint8_t>{tceSelectionChanged, tceSelectionChanged}));
  // An unchanged selection tells nobody.
  EXPECT_TRUE(C->SetSelection({4, 4}));
  EXPECT_EQ(C->Events.size(), 2u);
  // A refused replacement leaves the selection.
  C->Refuse = true;
  TTextInputClient::InsertText(C.Get(), u"Z");
  EXPECT_EQ(C->Selection().Start, 4);
  // A null client is accepted and ignored.
  TTextInputClient::InsertText(nullptr, u"Z");
}

TEST(TextInputClient, HandleKeyOffersOnlyTypingKeys) {
  auto C = MakeRef<TStringClient>();
  C->Attach();
  const struct {
    int32_t Key;
    TShiftState Shift;
  } Refused[] = {{'A', ssCtrl}, {vkTab, 0},  {vkReturn, 0}, {vkEscape, 0}, {vkLeft, 0},
                 {vkRight, 0},  {vkUp, 0},   {vkDown, 0},   {vkHome, 0},   {vkEnd, 0},
                 {vkPrior, 0},  {vkNext, 0}, {vkHome, ssShift}};
  // These keys are turned away before the callback is asked, so Events stays empty. Shift alone
  // does not turn a letter away, but Ctrl does.
  for (const auto& R : Refused) EXPECT_FALSE(TTextInputClient::HandleKey(C.Get(), R.Key, R.Shift)) << R.Key;
  EXPECT_TRUE(C->Events.empty());
  EXPECT_FALSE(TTextInputClient::HandleKey(nullptr, 'A', 0));

  // The owner that does not take the key: false; the one that does: true.
  EXPECT_FALSE(TTextInputClient::HandleKey(C.Get(), 'A', ssShift));
  // The offered key and its shift state can still be read from the client after the call.
  EXPECT_EQ(C->Key, 'A');
  EXPECT_EQ(C->KeyShift, ssShift);
  C->TakeKeys = true;
  // OnEvent returns false for an offered key, so the true result here comes from KeyTaken.
  EXPECT_TRUE(TTextInputClient::HandleKey(C.Get(), 'A', 0));
  EXPECT_EQ(C->Events, (std::vector<uint8_t>{tceKeyOffered, tceKeyOffered}));
  // Without a callback nobody takes it.
  auto Bare = MakeRef<TStringClient>();
  EXPECT_FALSE(TTextInputClient::HandleKey(Bare.Get(), 'A', 0));
}

TEST(TextInputClient, EditCommandsOfKeys) {
  const struct {
    int32_t Key;
    int32_t Plain;
    int32_t WithCtrl;
  } Cases[] = {{vkLeft, 1, 11},  {vkRight, 2, 12}, {vkUp, 3, 3},     {vkDown, 4, 4},  {vkHome, 5, 7},
               {vkEnd, 6, 8},    {vkPrior, 9, 9},  {vkNext, 10, 10}, {vkDelete, 0, 0}, {'A', 0, 0}};
  // Zero means no command. Ctrl changes the command of Left, Right, Home and End, as in 1 to 11
  // for Left, while the vertical keys keep theirs. Shift is held along with Ctrl and must not
  // alter the result.
  for (const auto& C : Cases) {
    EXPECT_EQ(TTextInputClient::EditCommandForKey(C.Key, 0), C.Plain) << C.Key;
    EXPECT_EQ(TTextInputClient::EditCommandForKey(C.Key, ssCtrl | ssShift), C.WithCtrl) << C.Key;
  }
}

TEST(TextInputClient, CallClientAndSwappingTheCallback) {
  auto C = MakeRef<TStringClient>();
  EXPECT_FALSE(TTextInputClient::CallClient(C.Get(), tceKeyInputBegins));  // no callback
  C->Attach();
  // With a callback in place, CallClient passes its answer on: true for the begin event, false for
  // the end event.
  EXPECT_TRUE(TTextInputClient::CallClient(C.Get(), tceKeyInputBegins));
  EXPECT_FALSE(TTextInputClient::CallClient(C.Get(), tceKeyInputEnds));
  EXPECT_FALSE(TTextInputClient::CallClient(nullptr, tceKeyInputBegins));
  const TTextInputCallback Own = C->Callback;
  // Swapping returns the callback that was installed, so that a caller can put it back later. For
  // a null client the returned callback is empty.
  const TTextInputCallback Previous = TTextInputClient::SwapClientCallback(C.Get(), TTextInputCallback());
  EXPECT_TRUE(Previous == Own);
  EXPECT_FALSE(C->Callback);
  EXPECT_FALSE(TTextInputClient::SwapClientCallback(nullptr, Own));
  // Only the two calls made while attached left an event; the swap itself raises none.
  EXPECT_EQ(C->Events, (std::vector<uint8_t>{tceKeyInputBegins, tceKeyInputEnds}));
}
