// TRegistry's key and value handling, through a registry whose raw operations serve values
// the test sets, and the Linux registry, which has none.
#include "appframe/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace registry_test {

// Keys by (root, path); each value by name, as raw bytes. QueryValue fails for names in Broken.
class TServedRegistry : public TRegistry {
 public:
  std::map<std::pair<THKey, std::u16string>, std::map<std::u16string, std::string>> Keys;
  // Only the presence of a name counts; the bool is not read.
  std::map<std::u16string, bool> Broken;
  std::vector<uint32_t> Access;
  int Closed = 0;

  bool OpenKeyEx(THKey Root, std::u16string_view SubKey, uint32_t Mask, THKey& NewKey) override {
    // Recorded before the lookup, so an open that fails leaves its mask here too.
    Access.push_back(Mask);
    auto It = Keys.find({Root, std::u16string(SubKey)});
    if (It == Keys.end()) return false;
    // Points into Keys, so the entry must not be erased while the key is open. Adding other keys
    // does not move it.
    FOpen = &It->second;
    NewKey = 77;
    return true;
  }
  bool CloseKeyHandle(THKey K) override {
    EXPECT_EQ(K, 77u);
    ++Closed;
    FOpen = nullptr;
    return true;
  }
  bool QueryValue(THKey K, std::u16string_view Name, uint32_t& Type, uint8_t* Data, uint32_t& DataSize) override {
    EXPECT_EQ(K, 77u);
    if (!FOpen) return false;
    auto It = FOpen->find(std::u16string(Name));
    if (It == FOpen->end()) return false;
    // The size query, with null Data, still succeeds for a broken name; only the read that follows
    // it fails.
    if (Data && Broken.count(std::u16string(Name))) return false;
    Type = 1;
    // Copies no more than the caller's buffer holds, then reports the full size of the value.
    if (Data) std::memcpy(Data, It->second.data(), std::min<size_t>(DataSize, It->second.size()));
    DataSize = static_cast<uint32_t>(It->second.size());
    return true;
  }

 private:
  std::map<std::u16string, std::string>* FOpen = nullptr;
};

std::string Utf16Bytes(std::u16string_view S) {
  // Two bytes for each character and no terminator added: the values below carry their own.
  return std::string(reinterpret_cast<const char*>(S.data()), S.size() * 2);
}

TEST(Registry, ReadsStringValuesOfTheOpenKey) {
  auto R = MakeRef<TServedRegistry>();
  // The explicit lengths keep the terminator in the string: "VykShow" has 7 characters, 8 with it.
  // Without a length the constructor would stop before it.
  R->Keys[{HKEY_CLASSES_ROOT, u"\\.vyk"}] = {
      {u"", Utf16Bytes(std::u16string(u"VykShow\0", 8))},
      {u"one-nul", std::string(2, '\0')},
      {u"abcd", Utf16Bytes(std::u16string(u"abcd\0", 5))},
      {u"odd", Utf16Bytes(std::u16string(u"xyz\0", 4)) + "!"},  // 9 bytes: 4 characters fit
      {u"broken", Utf16Bytes(u"zz\0z")},
  };
  R->Broken[u"broken"] = true;
  ASSERT_TRUE(R->OpenKey(HKEY_CLASSES_ROOT, u"\\.vyk", 0));
  EXPECT_TRUE(R->KeyOpen);
  // Access kind 0 asks for this mask; the next test covers kinds 1 and 2.
  EXPECT_EQ(R->Access.back(), 0x20019u);

  struct TCase {
    std::u16string Name;
    bool Ok;
    std::u16string Value;
  };
  const TCase Cases[] = {
      {u"", true, u"VykShow"},  // the default value
      {u"one-nul", true, u""},  {u"abcd", true, u"abcd"}, {u"odd", true, u"xyz"},
      {u"broken", false, u""},  // a failing read
  };
  for (const TCase& C : Cases) {
    // A value that exists but cannot be read leaves the string empty, not "before". A missing
    // name, tried after the loop, leaves the old text alone.
    std::u16string V = u"before";
    EXPECT_EQ(R->ReadString(C.Name, V), C.Ok);
    EXPECT_EQ(V, C.Value);
  }
  std::u16string V = u"kept";
  EXPECT_FALSE(R->ReadString(u"missing", V));
  EXPECT_EQ(V, u"kept");
  // In bytes, terminator included: 5 characters of 2 bytes each.
  EXPECT_EQ(R->ValueSize(u"abcd"), 10);
  EXPECT_EQ(R->ValueSize(u"missing"), -1);
  EXPECT_EQ(R->ReadStringDef(u"missing", u"dflt"), u"dflt");
  EXPECT_EQ(R->ReadStringDef(u"abcd", u"dflt"), u"abcd");

  R->CloseKey();
  EXPECT_FALSE(R->KeyOpen);
  EXPECT_EQ(R->Closed, 1);
  // With no key open, the raw close is not called again.
  R->CloseKey();
  EXPECT_EQ(R->Closed, 1);
  EXPECT_EQ(R->ValueSize(u""), -1);
}

TEST(Registry, AMissingKeyLeavesNoKeyOpen) {
  auto R = MakeRef<TServedRegistry>();
  R->Keys[{HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\Classes\\.a"}] = {{u"", Utf16Bytes(u"x\0")}};
  ASSERT_TRUE(R->OpenKey(HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\Classes\\.a", 2));
  EXPECT_EQ(R->Access.back(), 0xF003Fu);
  EXPECT_FALSE(R->OpenKey(HKEY_CLASSES_ROOT, u"\\.missing", 1));  // closes the open one first
  EXPECT_EQ(R->Closed, 1);
  EXPECT_EQ(R->Access.back(), 0x20006u);
  EXPECT_FALSE(R->KeyOpen);
  // The key opened first has a default value, "x"; the default text proves that it is no longer
  // read.
  EXPECT_EQ(R->ReadStringDef(u"", u"default"), u"default");
  EXPECT_FALSE(R->OpenKey(HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\Classes\\.a", 4));  // no such access kind
  EXPECT_FALSE(R->KeyOpen);
}

TEST(Registry, TheLinuxRegistryFailsEveryRawOperation) {
  InitializeRegistry();
  TRef<TRegistry> R = NewRegistry();
  ASSERT_TRUE(dynamic_cast<TNullRegistry*>(R.Get()));
  THKey K = 5;
  uint32_t Type = 9, Size = 9;
  EXPECT_FALSE(R->OpenKeyEx(HKEY_CLASSES_ROOT, u"\\.a", 0x20019, K));
  EXPECT_FALSE(R->CloseKeyHandle(K));
  EXPECT_FALSE(R->QueryValue(K, u"", Type, nullptr, Size));
  std::u16string V = u"x";
  EXPECT_FALSE(R->ReadString(u"", V));
  R->Key = 1;
  R->KeyOpen = true;  // even a key that looks open reads nothing
  EXPECT_FALSE(R->ReadString(u"", V));
  EXPECT_EQ(R->ReadStringDef(u"", u"d"), u"d");
  // The flag was set by hand and no key was opened, so it is cleared before R is released.
  R->KeyOpen = false;
  // The factory is shared by the whole process; cleared so that later tests do not inherit it.
  RegistryFactory = nullptr;
}

}  // namespace registry_test
