#pragma once
// What the program's modal loops share with the code around them. A form shown with ShowModal
// runs a loop of its own until it hides; opened from inside another loop (the show's play loop
// runs the message queue between its frames), that loop waits until the box closes. So every
// turn of a modal loop also runs the turns registered here (the play loop registers its frame
// while it runs), and the forms whose modal loops run are kept in a stack that a close meant
// for the whole program (a stop signal) can find. GUI thread only.
#include <vector>

#include "foundation/Method.h"

class TXqForm;

// One turn of work a modal loop runs besides its messages.
using TModalTurn = TMethod<void()>;

// Turn runs once per turn of every modal loop from now on, until RemoveModalTurn (a turn may
// add or remove turns, itself included).
void AddModalTurn(const TModalTurn& Turn);
void RemoveModalTurn(const TModalTurn& Turn);
// Runs each registered turn once, in the order they were added.
void RunModalTurns();

// The forms whose modal loops run now, the outermost first.
const std::vector<TXqForm*>& ModalForms();
// Form's modal loop runs while the scope lives.
class TModalScope {
 public:
  explicit TModalScope(TXqForm* Form);
  ~TModalScope();
  TModalScope(const TModalScope&) = delete;
  TModalScope& operator=(const TModalScope&) = delete;

 private:
  TXqForm* FForm;
};
// Closes the forms whose modal loops run, the innermost first, as their windows' close buttons
// would (a box answers its cancel). A form that still has a modal child ignores the close, as
// its close button would; its loop ends when the application does. False when no modal loop
// runs.
bool CloseModalForms();
