#include "foundation/Lib.h"

#include <gtest/gtest.h>

#include "FileFixture.h"

using LibTest = FileLayerTest;

TEST_F(LibTest, LoadsAndUnloads) {
  auto L = MakeRef<TLib>(u"libm.so.6", false);
  ASSERT_TRUE(L->Handle());
  auto Cos = reinterpret_cast<double (*)(double)>(L->GetProc("cos"));
  ASSERT_TRUE(Cos);
  EXPECT_EQ(Cos(0.0), 1.0);
  EXPECT_FALSE(L->GetProc("no_such_symbol_here"));
  EXPECT_EQ(L->LoadedName(), u"libm.so.6");
  // With macros only an existing file is loaded; a failed load leaves nothing loaded.
  EXPECT_FALSE(L->Load(u"%APPPATH%\\no-such-library.so", true));
  EXPECT_FALSE(L->Handle());
  EXPECT_FALSE(L->GetProc("cos"));
  EXPECT_EQ(L->LibName(), u"%APPPATH%\\no-such-library.so");
  // Unloading empties both names, also after a failed load.
  L->Unload();
  EXPECT_EQ(L->LibName(), u"");
  EXPECT_EQ(L->LoadedName(), u"");
}
