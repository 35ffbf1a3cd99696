// The framework's start-up leaves the stock icon utilities in place: dialogs get the program's
// own icons.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "appframe/Clipboard.h"
#include "appframe/Registry.h"
#include "appframe/ZenityDialogs.h"
#include "imaging/IconUtils.h"

namespace systemicons_test {

class SystemIcons : public TAppTest {};

TEST_F(SystemIcons, StartUpKeepsTheStockIconUtilities) {
  SetIconUtils(nullptr);
  InitializeRegistry();
  InitializeZenityDialogs();
  InitializeClipboard();
  TIconUtils* Utils = GetIconUtils();
  EXPECT_NE(dynamic_cast<TDefIconUtils*>(Utils), nullptr);
  EXPECT_EQ(Utils->StockIconLocation(1), u"dlg_error");
  FinalizeClipboard();
  OpenDialogFactory = nullptr;
  SaveDialogFactory = nullptr;
  FolderDialogFactory = nullptr;
  RegistryFactory = nullptr;
}

}  // namespace systemicons_test
