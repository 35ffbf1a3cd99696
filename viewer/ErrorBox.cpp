/*
 * Builds the error caption from a program path and shows an error text in the toolkit's message
 * box, also writing both to standard error when no user can answer.
 */
#include "viewer/ErrorBox.h"

#include "controls/AskUser.h"
#include "controls/FormServices.h"
#include "controls/FrameMessageBox.h"
#include "controls/UnansweredBox.h"
#include "foundation/FileUtils.h"
#include "foundation/NativePath.h"
#include "foundation/PathText.h"
#include "imaging/IconUtils.h"

std::u16string ErrorCaptionFor(std::u16string_view ExePath) { return ChangeExt(ExtractName(ExePath), u"") + u" Error"; }

std::u16string ErrorCaption() { return ErrorCaptionFor(ExeName()); }

void ShowErrorBox(TFormServices* Owner, std::u16string_view Shown) {
  const std::u16string Text = ReadablePath(Shown);
  CurrentPalette = 0;
  const std::u16string Caption = ErrorCaption();
  // There is no return here: the box call below runs in this case too.
  if (!CanAskUser()) WriteBoxToStdErr(Caption, Text);
  TIconImageRec Icon;
  GetDialogIcon(Icon, ditError);
  ShowFrameMessageBox(Owner, Text, Caption, {u"Ok"}, Icon, 0, 0);
}
