/*
 * Checks that resources built into the program open by name through the same calls as files. The
 * fixture prepares the file streams and registers the generated table before each test. Names are
 * matched without regard to case or extension, and every stream is a copy of its own.
 */
#include "foundation/ResourceStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/TextConv.h"

// Generated from tests/foundation/resources: "Greeting.txt" and "Bytes.raw.bin".
void RegisterResources_test_foundation();

namespace {

class ResourceStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeFileStreams();
    // Runs once per test, so within one process the same table is registered repeatedly.
    RegisterResources_test_foundation();
  }
};

std::string Content(const TRef<TStream>& S) {
  std::string R(static_cast<size_t>(S->GetSize()), '\0');
  // The string already has its full length, as the read fills it in place, starting at character
  // 1.
  S->ReadAnsiStr(R, 1, static_cast<int32_t>(R.size()));
  return R;
}

}  // namespace

TEST_F(ResourceStreamTest, OpenByNameInAnyCase) {
  for (const char16_t* Name : {u"RES:GREETING.TXT", u"res:greeting", u"Res:Greeting.other.ext"}) {
    TRef<TStream> S = OpenByName(Name);
    ASSERT_TRUE(S) << ToUtf8(Name);
    EXPECT_EQ(S->GetPosition(), 0);
    EXPECT_EQ(Content(S), "Hello from a resource\n");
  }
  // Every byte value survives the build step.
  std::vector<uint8_t> Bytes;
  ASSERT_TRUE(ReadFileBytes(u"RES:bytes.raw.bin", Bytes));
  ASSERT_EQ(Bytes.size(), 256u);
  for (int I = 0; I < 256; ++I) EXPECT_EQ(Bytes[I], I);
  // A copy: changing the stream leaves the resource as it was.
  TRef<TResourceStream> Copy = LoadResourceStream(u"GREETING");
  Copy->WriteByte('J');
  EXPECT_EQ(Content(OpenByName(u"RES:GREETING")), "Hello from a resource\n");
}

TEST_F(ResourceStreamTest, NamesWithoutAResource) {
  // "greet" is only the beginning of a registered name; the whole name has to match.
  for (const char16_t* Name : {u"RES:", u"RES:.png", u"RES:missing", u"res:greet"}) EXPECT_FALSE(OpenByName(Name)) << ToUtf8(Name);
  // Registering a table again changes nothing.
  RegisterResources_test_foundation();
  EXPECT_TRUE(OpenByName(u"RES:GREETING"));
  EXPECT_FALSE(IsResourceName(u"RE"));
  EXPECT_FALSE(IsResourceName(u"/RES:x"));
  // Cut at the first dot, not the last, with the case kept.
  EXPECT_EQ(ResourceNameOf(u"Res:Data.bin.gz"), u"Data");
  EXPECT_EQ(ResourceNameOf(u"RES:"), u"");
}
