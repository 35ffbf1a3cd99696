#include "appframe/ModalLoop.h"

#include <algorithm>

#include "appframe/FormController.h"
#include "appframe/XqForm.h"

namespace {

std::vector<TModalTurn> ModalLoopTurns;
std::vector<TXqForm*> ModalLoopForms;

}  // namespace

void AddModalTurn(const TModalTurn& Turn) { ModalLoopTurns.push_back(Turn); }

void RemoveModalTurn(const TModalTurn& Turn) {
  const auto It = std::find(ModalLoopTurns.begin(), ModalLoopTurns.end(), Turn);
  if (It != ModalLoopTurns.end()) ModalLoopTurns.erase(It);
}

void RunModalTurns() {
  // A copy: a turn may add or remove turns (a play loop that ends in its frame removes its own).
  const std::vector<TModalTurn> Turns = ModalLoopTurns;
  for (const TModalTurn& Turn : Turns)
    if (std::find(ModalLoopTurns.begin(), ModalLoopTurns.end(), Turn) != ModalLoopTurns.end()) Turn();
}

const std::vector<TXqForm*>& ModalForms() { return ModalLoopForms; }

TModalScope::TModalScope(TXqForm* Form) : FForm(Form) { ModalLoopForms.push_back(Form); }

TModalScope::~TModalScope() {
  const auto It = std::find(ModalLoopForms.rbegin(), ModalLoopForms.rend(), FForm);
  if (It != ModalLoopForms.rend()) ModalLoopForms.erase(std::next(It).base());
}

bool CloseModalForms() {
  if (ModalLoopForms.empty()) return false;
  // A copy: a close may end a loop (and its scope) before the next form is reached.
  const std::vector<TXqForm*> Forms = ModalLoopForms;
  // One whose modal child was closed just now waits for the next call, as its close button
  // would (TXqForm::Close would carry the close out once the child's loop ended).
  for (auto It = Forms.rbegin(); It != Forms.rend(); ++It)
    if (std::find(ModalLoopForms.begin(), ModalLoopForms.end(), *It) != ModalLoopForms.end() &&
        !(*It)->Controller()->ModalChild())
      (*It)->Close();
  return true;
}
