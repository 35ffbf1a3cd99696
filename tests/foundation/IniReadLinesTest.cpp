// Lines read from text stay texts in their list until asked for as items. These tests hold
// such lines against a plain model of the list (lookups find the last key ignoring case,
// InsertPos moves as lines come and go) while lines are found, forced, inserted, removed,
// renamed and moved, with the lines left unmade or all made first, in lists below and above
// the size at which the lookup table grows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "IniTestSupport.h"
#include "foundation/IniFile.h"

namespace inireadlines_test {

struct TModelLine {
  std::string Key;
  std::string Value;
};

// The expected state of a list of plain lines.
struct TModel {
  std::vector<TModelLine> Lines;
  int32_t InsertPos = 0;

  static bool SameText(const std::string& A, const std::string& B) {
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
      if (std::tolower(static_cast<unsigned char>(A[I])) != std::tolower(static_cast<unsigned char>(B[I])))
        return false;
    return true;
  }
  int32_t Find(const std::string& Key) const {
    for (int32_t I = static_cast<int32_t>(Lines.size()) - 1; I >= 0; --I)
      if (!Lines[static_cast<size_t>(I)].Key.empty() && SameText(Lines[static_cast<size_t>(I)].Key, Key)) return I;
    return -1;
  }
  void Insert(int32_t Index, TModelLine Line) {
    const bool IsKey = !Line.Key.empty();
    Lines.insert(Lines.begin() + Index, std::move(Line));
    if (Index < InsertPos) ++InsertPos;
    else if (IsKey) InsertPos = Index + 1;
  }
  TModelLine Remove(int32_t Index) {
    TModelLine Line = Lines[static_cast<size_t>(Index)];
    Lines.erase(Lines.begin() + Index);
    if (Index < InsertPos) --InsertPos;
    return Line;
  }
  std::string Text() const {
    std::string T;
    for (const TModelLine& L : Lines) {
      if (!L.Key.empty()) T += L.Key + "=";
      T += L.Value + "\r\n";
    }
    return T;
  }
};

int32_t IndexOf(const TIniItem* Item) { return Item ? Item->Index() : -1; }

// A small deterministic generator.
struct TSteps {
  uint32_t State;
  uint32_t Next(uint32_t N) {
    State = State * 1664525u + 1013904223u;
    return (State >> 8) % N;
  }
};

// A key among a few dozen, in either letter case.
std::string KeyOf(TSteps& R) {
  std::string K = "key" + std::to_string(R.Next(40));
  if (R.Next(3) == 0) K[0] = 'K';
  if (R.Next(4) == 0) K[2] = 'Y';
  return K;
}

// Lines of text for a list of about Keys key lines, with repeated keys (differing in case),
// comments and blank lines among them and after them.
TModel InitialLines(int32_t Keys, TSteps& R) {
  TModel M;
  for (int32_t I = 0; I < Keys; ++I) {
    if (R.Next(5) == 0) M.Insert(static_cast<int32_t>(M.Lines.size()), {"", "; note " + std::to_string(I)});
    if (R.Next(7) == 0) M.Insert(static_cast<int32_t>(M.Lines.size()), {"", ""});
    M.Insert(static_cast<int32_t>(M.Lines.size()), {KeyOf(R), "v" + std::to_string(I)});
  }
  M.Insert(static_cast<int32_t>(M.Lines.size()), {"", "; trailing"});
  M.Insert(static_cast<int32_t>(M.Lines.size()), {"", ""});
  return M;
}

void ExpectSame(const TIniList* L, const TModel& M, const std::string& Where) {
  ASSERT_EQ(L->Count(), static_cast<int32_t>(M.Lines.size())) << Where;
  EXPECT_EQ(L->InsertPos(), M.InsertPos) << Where;
  EXPECT_EQ(SavedText(const_cast<TIniList*>(L)), M.Text()) << Where;
}

// Runs a random script of changes on a document read from the model's text.
void RunScript(int32_t Keys, bool MakeAllFirst, uint32_t Seed) {
  TSteps R{Seed};
  TModel M = InitialLines(Keys, R);
  TRef<TIniFile> Ini = IniOf(M.Text());
  if (MakeAllFirst) {
    for (TIniItem* Item : Ini->Items()) ASSERT_NE(Item, nullptr);
  }
  const std::string Case = "keys " + std::to_string(Keys) + (MakeAllFirst ? " made" : " unmade");
  ExpectSame(Ini.Get(), M, Case);
  for (int Step = 0; Step < 300; ++Step) {
    const std::string Where = Case + ", step " + std::to_string(Step);
    const int32_t Count = static_cast<int32_t>(M.Lines.size());
    switch (R.Next(7)) {
      case 0: {  // lookups by text and by bytes
        const std::string K = KeyOf(R);
        EXPECT_EQ(IndexOf(TIniList::FindItem(Ini.Get(), std::u16string(K.begin(), K.end()))), M.Find(K)) << Where;
        EXPECT_EQ(IndexOf(TIniList::FindChildOfClassBytes(Ini.Get(), TByteString::FromString(K), 0, INT32_MAX,
                                                          TIniItem::icItem)),
                  M.Find(K))
            << Where;
        const int32_t N = static_cast<int32_t>(R.Next(40));
        EXPECT_EQ(IndexOf(TIniList::FindNumberedItem(Ini.Get(), u"KEY", N)), M.Find("key" + std::to_string(N)))
            << Where;
        break;
      }
      case 1: {  // ForceItem: found, or added at InsertPos
        const std::string K = KeyOf(R);
        const int32_t Found = M.Find(K);
        TIniItem* Item = Ini->ForceItemBytes(TByteString::FromString(K));
        if (Found < 0) M.Insert(M.InsertPos, {K, ""});
        EXPECT_EQ(IndexOf(Item), Found >= 0 ? Found : M.InsertPos - 1) << Where;
        break;
      }
      case 2: {  // a new line inserted anywhere
        const int32_t At = static_cast<int32_t>(R.Next(static_cast<uint32_t>(Count + 1)));
        const std::string K = R.Next(4) == 0 ? std::string() : KeyOf(R);
        auto Line = MakeRef<TIniItem>(TByteString::FromString(K), TByteString::FromString("new"));
        ASSERT_TRUE(TIniList::InsertItem(Ini.Get(), At, Line.Get())) << Where;
        M.Insert(At, {K, "new"});
        break;
      }
      case 3: {  // a line removed: it keeps its texts
        if (Count == 0) break;
        const int32_t At = static_cast<int32_t>(R.Next(static_cast<uint32_t>(Count)));
        TRef<TIniItem> Gone = TIniList::RemoveAt(Ini.Get(), At);
        const TModelLine Expected = M.Remove(At);
        ASSERT_NE(Gone, nullptr) << Where;
        EXPECT_EQ(Gone->Parent(), nullptr) << Where;
        EXPECT_EQ(Gone->Key().View(), Expected.Key) << Where;
        EXPECT_EQ(Gone->Value().View(), Expected.Value) << Where;
        break;
      }
      case 4: {  // a key line renamed (another key, or the same one in other case)
        if (Count == 0) break;
        const int32_t At = static_cast<int32_t>(R.Next(static_cast<uint32_t>(Count)));
        if (M.Lines[static_cast<size_t>(At)].Key.empty()) break;
        const std::string K = KeyOf(R);
        TIniItem::SetKeyBytes(Ini->Item(At), TByteString::FromString(K));
        // The same key in other case keeps its place; another one leaves and comes back.
        if (TModel::SameText(M.Lines[static_cast<size_t>(At)].Key, K)) {
          M.Lines[static_cast<size_t>(At)].Key = K;
          break;
        }
        TModelLine Line = M.Remove(At);
        Line.Key = K;
        M.Insert(At, Line);
        break;
      }
      case 5: {  // a line moved within the list
        if (Count < 2) break;
        const int32_t From = static_cast<int32_t>(R.Next(static_cast<uint32_t>(Count)));
        const int32_t To = static_cast<int32_t>(R.Next(static_cast<uint32_t>(Count + 1)));
        ASSERT_TRUE(TIniList::InsertItem(Ini.Get(), To, Ini->Item(From))) << Where;
        if (To == From || To == From + 1) break;
        TModelLine Line = M.Remove(From);
        M.Insert(To > From ? To - 1 : To, Line);
        break;
      }
      case 6: {  // a value changed through the item
        if (Count == 0) break;
        const int32_t At = static_cast<int32_t>(R.Next(static_cast<uint32_t>(Count)));
        TIniItem::SetString(Ini->Item(At), u"changed");
        M.Lines[static_cast<size_t>(At)].Value = "changed";
        break;
      }
    }
    ExpectSame(Ini.Get(), M, Where);
    if (::testing::Test::HasFailure()) return;
  }
  // Every line, made now, sits at its index under its list.
  for (int32_t I = 0; I < Ini->Count(); ++I) {
    EXPECT_EQ(Ini->Item(I)->Parent(), Ini.Get());
    EXPECT_EQ(Ini->Item(I)->Index(), I);
  }
  EXPECT_EQ(Ini->KeyCount(), static_cast<int32_t>(std::count_if(M.Lines.begin(), M.Lines.end(),
                                                                 [](const TModelLine& L) { return !L.Key.empty(); })));
}

TEST(IniReadLines, ChangesMatchAPlainListAtEverySize) {
  for (int32_t Keys : {1, 3, 15, 16, 17, 40, 200})
    for (bool MakeAllFirst : {false, true})
      for (uint32_t Seed : {1u, 77u}) {
        RunScript(Keys, MakeAllFirst, Seed * 1000u + static_cast<uint32_t>(Keys));
        if (HasFailure()) return;
      }
}

TEST(IniReadLines, AnItemIsMadeOnceAndOutlivesItsDocument) {
  TRef<TIniFile> Ini = IniOf("a=1\r\n; c\r\n[S]\r\nobject O:T\r\n  k=v\r\n  ; note\r\nend\r\nk=2\r\n");
  TIniSection* S = Ini->FindSection(u"s");
  ASSERT_NE(S, nullptr);
  TIniObject* O = TIniList::FindObject(S, u"o");
  ASSERT_NE(O, nullptr);
  TIniItem* K = TIniList::FindItem(O, u"K");
  ASSERT_NE(K, nullptr);
  EXPECT_EQ(K, O->Item(0));
  EXPECT_EQ(K, *O->Items().begin());
  EXPECT_EQ(O->Items()[1], O->Item(1));
  EXPECT_EQ(O->Items().size(), 2u);
  EXPECT_EQ(K->Parent(), O);
  EXPECT_EQ(K->RefCount(), 1);

  // Edited, the line is written as it is now; a clone copies lines made and unmade alike.
  TIniItem::SetString(K, u"w");
  const std::string Expected = "a=1\r\n; c\r\n[S]\r\nobject O:T\r\n  k=w\r\n  ; note\r\nend\r\nk=2\r\n";
  EXPECT_EQ(SavedText(Ini.Get()), Expected);
  TRef<TIniItem> Copy = Ini->Clone();
  EXPECT_EQ(SavedText(Copy.Get()), Expected);

  // Held lines outlive the document, made before it went or not.
  TRef<TIniItem> Held = ShareRef(K);
  TRef<TIniItem> Note = ShareRef(O->Item(1));
  TRef<TIniItem> Top = ShareRef(Ini->Item(0));
  Ini = nullptr;
  Copy = nullptr;
  EXPECT_EQ(Held->Parent(), nullptr);
  EXPECT_EQ(Held->Key().View(), "k");
  EXPECT_EQ(Held->Value().View(), "w");
  EXPECT_EQ(Note->Value().View(), "; note");
  EXPECT_EQ(Top->Key().View(), "a");
  EXPECT_EQ(TIniItem::GetInt(Top.Get(), 0), 1);
  EXPECT_EQ(Held->RefCount(), 1);
}

TEST(IniReadLines, ObjectsOfATypeAreFoundAmongLinesOfTheSameName) {
  TRef<TIniFile> Ini = IniOf("x=1\r\nobject X:A\r\nend\r\nobject x:B\r\nend\r\nX=2\r\n; x\r\n");
  EXPECT_EQ(IndexOf(TIniList::FindObjectOfType(Ini.Get(), u"X", u"a")), 1);
  EXPECT_EQ(IndexOf(TIniList::FindObjectOfType(Ini.Get(), u"x", u"B")), 2);
  EXPECT_EQ(TIniList::FindObjectOfType(Ini.Get(), u"x", u"C"), nullptr);
  EXPECT_EQ(IndexOf(TIniList::FindObject(Ini.Get(), u"X")), 2);
  EXPECT_EQ(IndexOf(TIniList::FindItem(Ini.Get(), u"X")), 3);
  EXPECT_EQ(IndexOf(TIniList::FindChildOfClass(Ini.Get(), u"x", TIniItem::icItem)), 3);
  EXPECT_EQ(IndexOf(TIniList::FindNumberedItem(Ini.Get(), u"", 1)), -1);
}

}  // namespace inireadlines_test
