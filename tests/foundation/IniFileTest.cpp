/*
 * Exercises an INI document as a tree: a file holds lines and sections, and sections hold lines
 * and nested objects. Tests usually parse text with IniOf, find or change nodes, and compare the
 * text that SavedText gives back. CheckTree then confirms that parents, indexes, key lookups and
 * the separate object and section lists still agree after the edits. A list holds a reference to
 * its children, so the plain pointers used here stay valid only while the node is in its list or
 * held by a TRef.
 */
#include "foundation/IniFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IniTestSupport.h"
#include "foundation/Assert.h"
#include "foundation/RefObject.h"
#include "foundation/TextConv.h"

namespace {

// Checks the invariants of a list and everything below it: parents and indexes, KeyCount,
// InsertPos in range, lookups finding the last child of each key, object and section lists.
void CheckTree(const TIniList* L) {
  int32_t Keys = 0;
  std::vector<const TIniList*> Objects, Sections;
  for (int32_t I = 0; I < L->Count(); ++I) {
    const TIniItem* C = L->Item(I);
    ASSERT_EQ(C->Parent(), L);
    ASSERT_EQ(C->Index(), I);
    if (!C->Key().IsEmpty()) {
      ++Keys;
      // The class icItem matches objects as well as key lines, so an object's name must be found
      // here too.
      const TIniItem* Found = TIniList::FindChildOfClassBytes(L, C->Key(), 0, INT32_MAX, TIniItem::icItem);
      ASSERT_NE(Found, nullptr);
      // With duplicates the last one wins, so the found index may be higher but not lower. For x
      // at 0 and X at 1, both rounds must find an index of at least 0 and 1, which leaves only 1.
      EXPECT_GE(Found->Index(), C->Index()) << C->Key().View();
    }
    if (C->IsClass(TIniItem::icObject)) Objects.push_back(static_cast<const TIniList*>(C));
    if (C->IsClass(TIniItem::icSection)) Sections.push_back(static_cast<const TIniList*>(C));
    // Descends into sections and objects, so the recursion is as deep as the tree.
    if (C->IsClass(TIniItem::icList)) CheckTree(static_cast<const TIniList*>(C));
  }
  EXPECT_EQ(L->KeyCount(), Keys);
  EXPECT_GE(L->InsertPos(), 0);
  EXPECT_LE(L->InsertPos(), L->Count());
  // A list may have no object list at all; null counts as zero objects.
  const int32_t ObjectCount = L->Objects() ? L->Objects()->GetCount() : 0;
  ASSERT_EQ(ObjectCount, static_cast<int32_t>(Objects.size()));
  for (int32_t I = 0; I < ObjectCount; ++I) {
    EXPECT_EQ(L->Objects()->GetObject(I), Objects[I]);
    EXPECT_EQ(Objects[I]->ObjectIndex(), I);
  }
  // The section list is read only from a file, and the class test is what makes the cast to
  // TIniFile valid. Its order must be the line order.
  if (L->IsClass(TIniItem::icFile)) {
    const TSectionList* S = static_cast<const TIniFile*>(L)->Sections();
    ASSERT_EQ(S->GetCount(), static_cast<int32_t>(Sections.size()));
    for (int32_t I = 0; I < S->GetCount(); ++I) EXPECT_EQ(S->GetSection(I), Sections[I]);
  }
}

// The returned reference lasts until the end of the calling statement. A list that accepts the
// line takes its own reference by then, and a refused line is released.
TRef<TIniItem> NewLine(const std::string& Key, const std::string& Value) {
  return MakeRef<TIniItem>(TByteString::FromString(Key), TByteString::FromString(Value));
}

}  // namespace

TEST(IniModel, ForceItemLandsAfterTheLastKeyBeforeTrailingLines) {
  auto Ini = IniOf("[S]\r\na=1\r\nb=2\r\n; trailing comment\r\n\r\n");
  TIniSection* S = Ini->FindSection(u"s");
  ASSERT_NE(S, nullptr);
  // The new key gets index 2, after a and b, and pushes the comment and the blank line down.
  TIniItem* C = S->ForceItem(u"c");
  TIniItem::SetString(C, u"3");
  // A second call finds the existing line despite the other case, so no duplicate key appears.
  EXPECT_EQ(S->ForceItem(u"C"), C);
  // A top-level key goes before the sections, after the top-level keys.
  Ini->WriteString(u"", u"top", u"t");
  EXPECT_EQ(SavedText(Ini.Get()), "top=t\r\n[S]\r\na=1\r\nb=2\r\nc=3\r\n; trailing comment\r\n\r\n");
  CheckTree(Ini.Get());
}

TEST(IniModel, LookupsFindTheLastOfDuplicateKeysAndIgnoreCase) {
  auto Ini = IniOf(
      "[S]\r\nx=first\r\nX=second\r\n\xC3\x9C" "ber=u\r\nobject Btn:Button\r\nend\r\nbtn=key\r\n");
  TIniSection* S = Ini->FindSection(u"S");
  EXPECT_EQ(TIniItem::GetString(TIniList::FindItem(S, u"x")), u"second");
  // The range starts at byte 2 and is 1 byte long, which picks the X out of "--X--" without making
  // a new string.
  EXPECT_EQ(TIniItem::GetString(TIniList::FindItemBytes(S, TByteString::FromString("--X--"), 2, 1)), u"second");
  // The key is searched as UTF-16 while the line came from UTF-8, and the letter's case differs
  // too, so both conversion and folding must work.
  EXPECT_EQ(TIniItem::GetString(TIniList::FindItem(S, u"\u00FCBER")), u"u");
  // A key lookup never returns an object; the object lookup does.
  EXPECT_EQ(TIniItem::GetString(TIniList::FindItem(S, u"BTN")), u"key");
  TIniObject* Btn = TIniList::FindObject(S, u"btn");
  ASSERT_NE(Btn, nullptr);
  EXPECT_EQ(TIniItem::GetString(Btn), u"Button");
  // The object's "end" is not a line of the section, so the object has index 3 and btn=key follows
  // at 4.
  EXPECT_EQ(TIniList::FindItem(S, u"Btn")->Index(), Btn->Index() + 1);

  // Taking the second x out makes the first one visible again.
  TRef<TIniItem> Second = TIniList::RemoveAt(S, TIniList::FindItem(S, u"x")->Index());
  EXPECT_EQ(TIniItem::GetString(Second.Get()), u"second");
  EXPECT_EQ(TIniItem::GetString(TIniList::FindItem(S, u"X")), u"first");
  CheckTree(Ini.Get());

  // Null lists, empty keys and missing keys find nothing.
  EXPECT_EQ(TIniList::FindItem(nullptr, u"x"), nullptr);
  EXPECT_EQ(TIniList::FindItem(S, u""), nullptr);
  EXPECT_EQ(TIniList::FindItem(S, u"y"), nullptr);
  EXPECT_EQ(TIniList::FindObject(nullptr, u"btn"), nullptr);
}

TEST(IniModel, ManyKeysStayFoundWhileTheHashTableGrows) {
  // An object without a parent serves as a plain list here, with no file around it.
  auto L = MakeRef<TIniObject>();
  for (int I = 0; I < 700; ++I) {
    TIniItem::SetInt(L->ForceItem(u"Key" + FromUtf8(std::to_string(I))), I);
    // Look up an earlier key every few inserts so that the table is built and dropped often.
    if (I % 7 == 0) {
      // For I = 14 this looks up "KEY7" and expects 7. The default of -1 can't equal an expected
      // value, so a failed lookup can't pass for a hit.
      ASSERT_EQ(TIniItem::GetInt(TIniList::FindItem(L.Get(), u"KEY" + FromUtf8(std::to_string(I / 2))), -1), I / 2);
    }
  }
  for (int I = 0; I < 700; ++I)
    ASSERT_EQ(TIniItem::GetInt(TIniList::FindNumberedItem(L.Get(), u"kEy", I), -1), I) << I;
  EXPECT_EQ(L->KeyCount(), 700);
  CheckTree(L.Get());
}

TEST(IniModel, NumberedKeys) {
  auto Ini = IniOf("item3=a\r\nITEM4=b\r\nitem05=c\r\n7=d\r\nitem-2=e\r\n");
  struct {
    const char16_t* Prefix;
    int32_t N;
    const char16_t* Value;  // null: not found
  } const Cases[] = {
      {u"item", 3, u"a"}, {u"Item", 4, u"b"}, {u"item", 5, nullptr},  // "item05" is not item 5
      {u"", 7, u"d"},     {u"item", -2, u"e"}, {u"ite", 3, nullptr},   {u"item", 7, nullptr},
  };
  // The number is matched as plain decimal text after the prefix: -2 gives "item-2", and an empty
  // prefix with 7 gives the key "7".
  for (const auto& C : Cases) {
    const TIniItem* Item = TIniList::FindNumberedItem(Ini.Get(), C.Prefix, C.N);
    if (!C.Value) EXPECT_EQ(Item, nullptr) << ToUtf8(C.Prefix) << C.N;
    else EXPECT_EQ(TIniItem::GetString(Item), C.Value) << ToUtf8(C.Prefix) << C.N;
  }
  TIniItem* New = Ini->ForceNumberedItem(u"item", 6);
  EXPECT_EQ(TIniItem::GetKey(New), u"item6");
  // The prefix ignores case, so the existing item3 comes back and no second line named ITEM3 is
  // made.
  EXPECT_EQ(Ini->ForceNumberedItem(u"ITEM", 3), TIniList::FindItem(Ini.Get(), u"item3"));
}

TEST(IniModel, SetKeyRehashesAndKeepsThePlace) {
  auto Ini = IniOf("[S]\r\na=1\r\n; note\r\nb=2\r\n");
  TIniSection* S = Ini->FindSection(u"S");
  TIniItem* A = TIniList::FindItem(S, u"a");
  TIniItem::SetKey(A, u"A");  // same key ignoring case: only the bytes change
  EXPECT_EQ(A->Key().View(), "A");
  // Renaming must also move the item to its new hash: the old key stops matching at once while the
  // line keeps index 0.
  TIniItem::SetKey(A, u"renamed");
  EXPECT_EQ(A->Index(), 0);
  EXPECT_EQ(TIniList::FindItem(S, u"a"), nullptr);
  EXPECT_EQ(TIniList::FindItem(S, u"RENAMED"), A);

  // A text line given a key becomes a key item; new keys then go after it.
  TIniItem* Note = S->Item(1);
  // The old text "; note" stays as the value, so the line is saved as "note=; note".
  TIniItem::SetKey(Note, u"note");
  EXPECT_TRUE(Note->IsKeyItem());
  // Without a key, b becomes a plain line that is saved as just "2". It no longer counts as the
  // last key, so InsertPos is 2, right after note, and c lands before the "2" line.
  TIniItem::SetKey(TIniList::FindItem(S, u"b"), u"");
  EXPECT_EQ(S->InsertPos(), 2);
  S->ForceItem(u"c");
  EXPECT_EQ(SavedText(S), "[S]\r\nrenamed=1\r\nnote=; note\r\nc=\r\n2\r\n");
  CheckTree(Ini.Get());
}

TEST(IniModel, ForceItemByPathOnAnEmptyDocument) {
  auto Ini = MakeRef<TIniFile>();
  // The first part names the section and the last one the key. Both are missing and get created.
  TIniItem* Opt = Ini->ForceItemByPath(u"Main:opt");
  ASSERT_NE(Opt, nullptr);
  TIniItem::SetString(Opt, u"on");
  // A section made this way ends with a blank line, and its keys go before that line. The object
  // added below lands before it too.
  EXPECT_EQ(SavedText(Ini.Get()), "[Main]\r\nopt=on\r\n\r\n");
  EXPECT_EQ(Ini->ForceItemByPath(u"MAIN:OPT"), Opt);

  // Missing objects on the way are made; the last part may name an object.
  TIniItem* X = Ini->ForceItemByPath(u"Main:Btn:Inner:x");
  TIniItem::SetInt(X, 5);
  EXPECT_EQ(SavedText(Ini.Get()),
            "[Main]\r\nopt=on\r\nobject Btn\r\n  object Inner\r\n    x=5\r\n  end\r\nend\r\n\r\n");
  EXPECT_EQ(TIniList::ItemByPath(Ini.Get(), u"Main.Btn.Inner.X", u'.', false), X);
  // Without Create, a path may end at an object. A trailing separator, as in the next check, gives
  // the same object.
  EXPECT_EQ(TIniList::ItemByPath(Ini.Get(), u"Main.Btn", u'.', false), TIniList::FindObject(Ini->FindSection(u"Main"), u"Btn"));
  EXPECT_EQ(TIniList::ItemByPath(Ini.Get(), u"Main.Btn.", u'.', false), TIniList::FindObject(Ini->FindSection(u"Main"), u"Btn"));
  EXPECT_EQ(TIniList::ItemByPath(Ini.Get(), u"Main..x", u'.', false), nullptr);  // first object holds no x
  EXPECT_EQ(TIniList::ItemByPath(Ini.Get(), u"Main..Inner.x", u'.', false), X);  // empty part: first object
  // An empty path stands for the starting list itself.
  EXPECT_EQ(TIniList::ItemByPath(Ini.Get(), u"", u'.', false), Ini.Get());
  EXPECT_EQ(TIniList::ItemByPath(Ini.Get(), u"Other.x", u'.', false), nullptr);
  EXPECT_EQ(TIniList::ItemByPath(Ini.Get(), u".x", u'.', false), nullptr);
  // Even with Create set, a null start gives null, since there is nothing to add the parts to.
  EXPECT_EQ(TIniList::ItemByPath(nullptr, u"Main.opt", u'.', true), nullptr);
  // An empty section part with Create means the top-level lines.
  TIniItem::SetString(Ini->ForceItemByPath(u":top"), u"1");
  EXPECT_EQ(Ini->ReadString(u"", u"top", u""), u"1");
  CheckTree(Ini.Get());
}

TEST(IniModel, TypedAccessors) {
  auto Ini = IniOf("b1=1\r\nb0=0\r\nbt=true\r\nbe=\r\nn=-42\r\nbig=9000000000\r\nf=2.5\r\nbad=12x\r\nlist=1, 2,x\r\n");
  struct {
    const char16_t* Key;
    bool Bool;
  } const Bools[] = {{u"b1", true}, {u"b0", false}, {u"bt", true}, {u"be", true}, {u"missing", true}};
  // The default here is true, so only "0" gives false. An empty value and a missing key both fall
  // back to the default.
  for (const auto& C : Bools) EXPECT_EQ(TIniItem::GetBool(TIniList::FindItem(Ini.Get(), C.Key), true), C.Bool) << ToUtf8(C.Key);
  // The word "true" is not read as a boolean: with default true it gave true above, and with
  // default false it gives false.
  EXPECT_FALSE(TIniItem::GetBool(TIniList::FindItem(Ini.Get(), u"bt"), false));

  auto Find = [&](const char16_t* K) { return TIniList::FindItem(Ini.Get(), K); };
  EXPECT_EQ(TIniItem::GetInt(Find(u"n"), 7), -42);
  // Trailing characters spoil the whole number: "12x" gives the default 7, not 12.
  EXPECT_EQ(TIniItem::GetInt(Find(u"bad"), 7), 7);
  // 9000000000 is above the 32-bit maximum of 2147483647, so the default comes back instead of a
  // cut-off number. GetInt64 reads it in full.
  EXPECT_EQ(TIniItem::GetInt(Find(u"big"), 7), 7);
  EXPECT_EQ(TIniItem::GetInt64(Find(u"big"), 7), 9000000000);
  EXPECT_EQ(TIniItem::GetFloat(Find(u"f"), 0), 2.5);
  EXPECT_EQ(TIniItem::GetFloat(nullptr, 1.5), 1.5);
  // An empty section name reads the top-level lines.
  EXPECT_EQ(Ini->ReadInteger(u"", u"n", 0), -42);
  EXPECT_EQ(Ini->ReadFloat(u"", u"f", 0), 2.5);
  EXPECT_TRUE(Ini->ReadBool(u"", u"b1", false));
  EXPECT_EQ(Ini->ReadString(u"nosection", u"n", u"dflt"), u"dflt");

  TCommaList List;
  TIniItem::GetList(Find(u"list"), List);
  ASSERT_EQ(List.Count(), 3);
  // The space before the 2 in "1, 2,x" doesn't stop it from being read as a number.
  EXPECT_EQ(List.GetInt(1, 0), 2);
  EXPECT_EQ(List.GetUnicode(2), u"x");
  // A null item empties the list, so the three entries read before don't linger.
  TIniItem::GetList(nullptr, List, ';');
  EXPECT_EQ(List.Count(), 0);

  const std::u16string_view Names[] = {u"zero", u"One", u"two"};
  TIniItem* Item = Ini->ForceItem(u"name");
  TIniItem::SetString(Item, u"one");
  EXPECT_EQ(TIniItem::GetIndexIn(Item, Names, 2, true, -1), 1);
  // The flag before the default ignores case. Without it "one" doesn't equal "One", and the
  // default is returned.
  EXPECT_EQ(TIniItem::GetIndexIn(Item, Names, 2, false, -1), -1);
  EXPECT_EQ(TIniItem::GetIndexIn(nullptr, Names, 2, true, -5), -5);

  struct {
    double X;
    const char* Text;
  } const Floats[] = {{0.1, "0.1"}, {2.0, "2"}, {-1.0 / 3, "-0.3333333333333333"}, {1e-17, "0"}, {123.25, "123.25"}};
  // No exponent is written, so 1e-17 turns into "0" and can't be read back. A whole number such as
  // 2.0 loses its decimal point.
  for (const auto& C : Floats) {
    TIniItem::SetFloat(Item, C.X);
    EXPECT_EQ(Item->Value().View(), C.Text) << C.X;
  }
  TIniItem::SetBool(Item, false);
  EXPECT_EQ(Item->Value().View(), "0");
  TIniItem::SetInt64(Item, -9000000000);
  EXPECT_EQ(Item->Value().View(), "-9000000000");
  // The section doesn't exist yet, so writing creates it along with the key.
  Ini->WriteInteger(u"New", u"count", 3);
  EXPECT_EQ(Ini->ReadInteger(u"new", u"COUNT", 0), 3);

  // Setters on a null item do nothing; getters give their default.
  TIniItem::SetString(nullptr, u"x");
  TIniItem::SetKey(nullptr, u"x");
  EXPECT_EQ(TIniItem::GetString(nullptr), u"");
  EXPECT_EQ(TIniItem::GetKey(nullptr), u"");
  EXPECT_TRUE(TIniItem::GetBytes(nullptr).IsEmpty());
  EXPECT_TRUE(TIniList::ReadItemBool(nullptr, u"x", true));
  EXPECT_EQ(TIniList::ReadItemString(nullptr, u"x", u"d"), u"d");
}

TEST(IniModel, InsertItemRefusesCyclesAndMovesItems) {
  auto Ini = IniOf("[A]\r\nobject Outer\r\n  object Inner\r\n  end\r\nend\r\n[B]\r\nk=v\r\n");
  TIniSection* A = Ini->FindSection(u"A");
  TIniSection* B = Ini->FindSection(u"B");
  TIniObject* Outer = TIniList::FindObject(A, u"Outer");
  TIniObject* Inner = TIniList::FindObject(Outer, u"Inner");
  // A list may not go into itself or into anything below it, or the tree would hold a loop. The
  // next two lines try this one level down and with the whole document.
  EXPECT_FALSE(TIniList::InsertItem(Outer, 0, Outer));
  EXPECT_FALSE(TIniList::InsertItem(Inner, 0, Outer));
  EXPECT_FALSE(TIniList::InsertItem(Inner, 0, Ini.Get()));
  // B holds one line, so only positions 0 and 1 can take an insert; 5 and -1 are refused without
  // an exception.
  EXPECT_FALSE(TIniList::InsertItem(B, 5, NewLine("x", "1").Get()));
  EXPECT_FALSE(TIniList::InsertItem(B, -1, NewLine("x", "1").Get()));
  EXPECT_FALSE(TIniList::InsertItem(B, 0, nullptr));
  EXPECT_EQ(TIniList::Append(nullptr, NewLine("x", "1").Get()), -1);
  // With one line in B, index 1 is just past the end. Nothing is removed and null comes back.
  EXPECT_EQ(TIniList::RemoveAt(B, 1), nullptr);
  // A section only goes into a document.
  EXPECT_THROW(TIniList::InsertItem(Outer, 0, B), EAssertionFailed);
  // The refusal has to come before B leaves its old list; otherwise B would be lost from the
  // document.
  EXPECT_EQ(B->Parent(), Ini.Get());

  // Moving Inner into B takes it out of Outer; the object lists follow.
  EXPECT_TRUE(TIniList::InsertItem(B, 0, Inner));
  EXPECT_EQ(TIniList::FirstObject(Outer), nullptr);
  EXPECT_EQ(TIniList::FirstObject(B), Inner);
  // Moving within a list: before and after itself.
  auto L = MakeRef<TIniObject>();
  for (const char* K : {"a", "b", "c", "d"}) TIniList::Append(L.Get(), NewLine(K, "").Get());
  TIniItem* BItem = L->Item(1);
  // The position is counted before the item is taken out. For b at index 1, position 2 is the gap
  // right behind it, so nothing moves.
  EXPECT_TRUE(TIniList::InsertItem(L.Get(), 2, BItem));  // already there
  EXPECT_EQ(BItem->Index(), 1);
  // Position 4 is the end of the four lines. Once b is taken out it lands at index 3, giving a, c,
  // d, b.
  EXPECT_TRUE(TIniList::InsertItem(L.Get(), 4, BItem));
  EXPECT_EQ(SavedText(L.Get()), "object\r\n  a=\r\n  c=\r\n  d=\r\n  b=\r\nend\r\n");
  EXPECT_TRUE(TIniList::InsertItem(L.Get(), 0, BItem));
  EXPECT_EQ(SavedText(L.Get()), "object\r\n  b=\r\n  a=\r\n  c=\r\n  d=\r\nend\r\n");
  CheckTree(Ini.Get());
  CheckTree(L.Get());
}

TEST(IniModel, ObjectsAreIndexedInLineOrder) {
  auto Ini = IniOf("[S]\r\nk=1\r\nobject A:T1\r\nend\r\n; c\r\nobject B:T2\r\nend\r\nobject A:T2\r\nend\r\n");
  TIniSection* S = Ini->FindSection(u"S");
  // A new object goes after the last one.
  TIniObject* C = new TIniObject(S, u"C", u"T3");  // held by S
  EXPECT_EQ(C->Index(), S->Count() - 1);
  // Into a list without objects: at InsertPos.
  TIniSection* Empty = Ini->ForceSection(u"E");
  TIniObject* D = new TIniObject(Empty, u"D");  // held by Empty
  EXPECT_EQ(D->Index(), 0);

  std::vector<std::string> Names;
  // Walks the section's own objects in line order until NextObject gives null, passing over the
  // key line and the comment between them.
  for (TIniObject* O = TIniList::FirstObject(S); O; O = S->NextObject(O))
    Names.push_back(ToUtf8(TIniItem::GetKey(O)) + ":" + ToUtf8(TIniItem::GetString(O)));
  EXPECT_EQ(Names, (std::vector<std::string>{"A:T1", "B:T2", "A:T2", "C:T3"}));
  EXPECT_EQ(TIniItem::GetString(TIniList::FindObject(S, u"a")), u"T2");  // the last A
  // The type, compared without case, narrows the search: the last A has type T2, so the earlier A
  // is returned.
  EXPECT_EQ(TIniItem::GetString(TIniList::FindObjectOfType(S, u"A", u"t1")), u"T1");
  EXPECT_EQ(TIniList::FindObjectOfType(S, u"A", u"T3"), nullptr);
  // D belongs to another section. Asking S for the object after it raises an assertion instead of
  // returning null.
  EXPECT_THROW(S->NextObject(D), EAssertionFailed);

  // Objects inserted and removed in the middle keep the index in order.
  auto Middle = MakeRef<TIniObject>(TByteString::FromString("M"), TByteString());
  ASSERT_TRUE(TIniList::InsertItem(S, 2, Middle.Get()));
  EXPECT_EQ(S->Objects()->GetObject(1), Middle.Get());
  TIniList::RemoveAt(S, TIniList::FindObject(S, u"B")->Index());
  // Four objects plus Middle minus B leaves four.
  EXPECT_EQ(S->Objects()->GetCount(), 4);
  // An object index past the end gives null and doesn't raise.
  EXPECT_EQ(S->Objects()->GetObject(9), nullptr);
  CheckTree(Ini.Get());
}

TEST(IniModel, AnObjectMadeWithAParentIsHeldByItAlone) {
  // The inner block releases the document and the detached object before the count is taken again.
  // A node with one reference too many would still be alive and make the counts differ.
  const int Before = LiveObjectCount();
  {
    auto Ini = IniOf("[S]\r\nk=1\r\n");
    TIniSection* S = Ini->FindSection(u"S");
    TIniObject* Made = new TIniObject(S, u"O", u"T");
    // The parent takes over the creation reference, so the count is 1 and not 2. Code that makes
    // an object this way must not release it as well.
    EXPECT_EQ(Made->RefCount(), 1);
    EXPECT_EQ(Made->Parent(), S);
    TIniObject* Inner = new TIniObject(Made, u"I");
    EXPECT_EQ(Inner->RefCount(), 1);
    // With Create set, the missing object P and its key x are made. P, the parent of x, must also
    // be held by its list alone.
    EXPECT_EQ(TIniList::ItemByPath(Ini.Get(), u"S/P/x", u'/', true)->Parent()->RefCount(), 1);
    // A detached object keeps its creation reference.
    auto Alone = MakeRef<TIniObject>(nullptr, u"A");
    EXPECT_EQ(Alone->RefCount(), 1);
  }
  // The document took every node with it.
  EXPECT_EQ(LiveObjectCount(), Before);
}

TEST(IniModel, ReleasingAnItemTakesItOutOfItsList) {
  auto Ini = IniOf("[S]\r\na=1\r\nobject O\r\nend\r\nb=2\r\n[T]\r\n");
  TIniSection* S = Ini->FindSection(u"S");
  // Giving up the last reference destroys the line, which leaves its list on the way out. The
  // object behind it then moves to index 0.
  S->Item(0)->Free();  // the list's own reference
  EXPECT_EQ(TIniList::FindItem(S, u"a"), nullptr);
  EXPECT_EQ(S->Item(0), TIniList::FindObject(S, u"O"));
  TIniList::FindObject(S, u"O")->Free();
  EXPECT_EQ(TIniList::FirstObject(S), nullptr);
  // S is destroyed here and must not be used again. The document drops it from both its lines and
  // its section list, which leaves only T.
  S->Free();
  EXPECT_EQ(Ini->FindSection(u"S"), nullptr);
  EXPECT_EQ(Ini->Sections()->GetCount(), 1);
  CheckTree(Ini.Get());
  // A line held elsewhere outlives the list's teardown, detached.
  TRef<TIniItem> Held = ShareRef(Ini->Item(0));
  // With S gone, item 0 is section T, and Held keeps it alive through the clearing. Its parent
  // must be reset to null, or it would go on pointing at a list it has left.
  Ini->Clear();
  EXPECT_EQ(Held->Parent(), nullptr);
}

TEST(IniModel, CloneAndAssignCopyEveryLine) {
  // The text is already in the form that saving produces, with CRLF ends and nested lines indented
  // by two spaces, so it can be compared with the saved copy directly.
  const std::string Text = "top=1\r\n[S]\r\nk=v\r\nobject O:T\r\n  x=1\r\nend\r\n; c\r\n\r\n[U]\r\n";
  auto Ini = IniOf(Text);
  TRef<TIniItem> Copy = Ini->Clone();
  EXPECT_EQ(SavedText(Copy.Get()), Text);
  // Clone returns the base type, but the copy has the class of its source, a file, so the cast
  // holds.
  auto* CopyFile = static_cast<TIniFile*>(Copy.Get());
  CheckTree(CopyFile);
  EXPECT_EQ(CopyFile->Sections()->GetCount(), 2);
  EXPECT_EQ(CopyFile->FindSection(u"S")->InsertPos(), Ini->FindSection(u"S")->InsertPos());

  // Assign copies the lines, not the list's own name and type.
  auto Obj = MakeRef<TIniObject>(TByteString::FromString("Mine"), TByteString::FromString("Kind"));
  Obj->Assign(TIniList::FindObject(Ini->FindSection(u"S"), u"O"));
  EXPECT_EQ(SavedText(Obj.Get()), "object Mine:Kind\r\n  x=1\r\nend\r\n");
  // Assigning a list one of its own lines (held by nothing else) leaves that line's lines in it.
  auto Outer = MakeRef<TIniObject>();
  TIniList::Append(new TIniObject(Outer.Get(), u"In"), NewLine("z", "9").Get());
  // Clearing Outer first would destroy the source, which only Outer holds, before its line was
  // copied. The z line has to survive and move up one level.
  Outer->Assign(TIniList::FirstObject(Outer.Get()));
  EXPECT_EQ(SavedText(Outer.Get()), "object\r\n  z=9\r\nend\r\n");
  // Assigning a list to itself must leave its lines alone; emptying it first would lose them.
  Outer->Assign(Outer.Get());
  EXPECT_EQ(SavedText(Outer.Get()), "object\r\n  z=9\r\nend\r\n");
}

namespace {
// A writer that is no list: its text is read back by Assign.
class TTextSource : public TTextWriter {
 public:
  explicit TTextSource(std::string Text) : FText(std::move(Text)) {}
  void WriteTo(TTextSaver* Saver) override {
    // Passes the index of the last byte, the start and the length: for a text of 5 bytes that is
    // 4, 0 and 5.
    Saver->WriteBytes(FText.data(), static_cast<int32_t>(FText.size()) - 1, 0, static_cast<int32_t>(FText.size()));
  }

 private:
  std::string FText;
};
}  // namespace

TEST(IniModel, AssignReadsTheTextOfOtherWriters) {
  // An object skips leading lines up to the first object or section header and takes what is
  // inside, up to its end: the first case keeps only k=v and drops after=1. Without such a start
  // it takes the plain lines and stops at a section header, so z=3 is left out of the second case.
  // A document keeps it all, even a stray "end".
  struct {
    const char* Source;
    const char* Object;  // what a nested object holds afterwards
    const char* File;    // what a document holds afterwards
  } const Cases[] = {
      {"; lead\r\n\r\nobject A\r\nk=v\r\nend\r\nafter=1\r\n", "object\r\n  k=v\r\nend\r\n",
       "; lead\r\n\r\nobject A\r\n  k=v\r\nend\r\nafter=1\r\n"},
      {"x=1\r\ny=2\r\n[S]\r\nz=3\r\n", "object\r\n  x=1\r\n  y=2\r\nend\r\n", "x=1\r\ny=2\r\n[S]\r\nz=3\r\n"},
      {"[S]\r\nz=3\r\nend\r\nw=4\r\n", "object\r\n  z=3\r\nend\r\n", "[S]\r\nz=3\r\nend\r\nw=4\r\n"},
      {"end\r\nx=1\r\n", "object\r\nend\r\n", "end\r\nx=1\r\n"},
  };
  for (const auto& C : Cases) {
    auto Source = MakeRef<TTextSource>(C.Source);
    auto Obj = MakeRef<TIniObject>();
    // This line has to be gone afterwards, which shows that Assign replaces the old contents and
    // doesn't add to them.
    TIniList::Append(Obj.Get(), NewLine("old", "").Get());
    Obj->Assign(Source.Get());
    EXPECT_EQ(SavedText(Obj.Get()), C.Object) << C.Source;
    auto File = MakeRef<TIniFile>();
    File->Assign(Source.Get());
    EXPECT_EQ(SavedText(File.Get()), C.File) << C.Source;
  }
  // A plain line is a writer too.
  auto Obj = MakeRef<TIniObject>();
  // The temporary line lives until the end of this statement, long enough for its text to be read.
  Obj->Assign(NewLine("k", "v").Get());
  EXPECT_EQ(SavedText(Obj.Get()), "object\r\n  k=v\r\nend\r\n");
}

TEST(IniModel, SavingToAStreamThatFillsUpRaises) {
  auto Ini = IniOf("[S]\r\nk=v\r\n");
  // The document needs 13 bytes: 3 for the byte order mark and 5 for each of the two lines. A
  // limit of 5 is reached partway, and the save must raise instead of leaving a short file
  // unnoticed.
  auto Full = MakeRef<TFullStream>(5);
  EXPECT_THROW(Ini->SaveToStream(Full.Get()), EStreamWriteError);
  auto Room = MakeRef<TFullStream>(1000);
  Ini->SaveToStream(Room.Get());
  // A saved stream starts with the UTF-8 byte order mark, which the strings compared through
  // SavedText elsewhere don't have.
  EXPECT_EQ(MemoryContents(*Room), "\xEF\xBB\xBF[S]\r\nk=v\r\n");
}

// A document 100,000 levels deep, as code can build it through ForceItemByPath, is released
// without a recursion that deep (which overflowed the stack).
TEST(IniModel, ADeepTreeBuiltByCodeIsReleasedWithoutDeepRecursion) {
  const int Before = LiveObjectCount();
  {
    constexpr int Depth = 100000;
    std::u16string Path;
    // Each level adds two characters and the final key one, so the path is 200,001 characters
    // long.
    Path.reserve(2 * Depth + 1);
    for (int I = 0; I < Depth; ++I) Path += u"o:";
    Path += u"k";
    auto Ini = MakeRef<TIniFile>();
    // The first part becomes a section and the other 99,999 become objects nested in one another,
    // with the key k at the bottom.
    TIniItem* Leaf = Ini->ForceItemByPath(Path);
    ASSERT_NE(Leaf, nullptr);
    // The lookup must reach the same depth. CheckTree would itself recurse once per level on this
    // tree.
    EXPECT_EQ(TIniList::ItemByPath(Ini.Get(), Path, u':', false), Leaf);
  }
  // The block above has released the document. An equal count shows that the deep chain was freed
  // completely, down to the last key.
  EXPECT_EQ(LiveObjectCount(), Before);
}
