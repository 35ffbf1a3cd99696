// Shutting the show layer down releases what it built at start-up and on the way: the store
// chain and the function table go too. Run in a child process, since the layer is started
// once per process.
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/TextConv.h"
#include "show/CalcFuncTable.h"
#include "show/Show.h"
#include "show/StoreChain.h"
#include "support/TempDir.h"

namespace showshutdown_test {

TEST(ShowShutdown, FinalizeReleasesTheStoreChainAndTheFunctionTable) {
  TTempDir Dir;
  EXPECT_EXIT(
      {
        InitializeShow();
        BuildStoreChain({FromUtf8(Dir.Path())}, 0);
        TRef<TCalcFunc> Sin = FindCalcFunc(u"sin");
        const bool Ready = StoreChain() != nullptr && Sin && Sin->RefCount() > 1;
        FinalizeShow();
        // Only this test still holds the function: the table let its reference go.
        std::exit(Ready && StoreChain() == nullptr && Sin->RefCount() == 1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace showshutdown_test
