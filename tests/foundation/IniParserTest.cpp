/*
 * Follows INI text from raw stream bytes through encoding detection and line splitting into a tree
 * of sections, objects and key lines, then back out as saved or escaped text. Documents are
 * usually compared through SavedText, whose spacing and line breaks are normalised, so a change in
 * structure shows up as a change in text. Failed loads run on a list that already holds something,
 * so leftover content would be noticed. The larger tests load the same text by two routes, as a
 * stream in memory and as a windowed or piecewise one, and require equal results. The default code
 * page is shared state, so a guard object changes it and puts it back.
 */
#include "foundation/IniParser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "FileFixture.h"
#include "IniTestSupport.h"
#include "foundation/CodePages.h"
#include "foundation/IniEscape.h"
#include "foundation/IniFile.h"
#include "foundation/PartialStream.h"
#include "foundation/StringStream.h"
#include "support/HexBytes.h"

// Generated from tests/foundation/resources ("TreeSample.ini" is "RES:TREESAMPLE").
void RegisterResources_test_foundation();

namespace {

// Puts the default code page back after a test that changes it.
class TDefaultCodePage {
 public:
  // The old page is saved in the initialiser, before the body replaces it. Guards can therefore be
  // nested: an inner one returns to the outer one's page, not to the one the process started with.
  explicit TDefaultCodePage(int CodePage) : FSaved(DefaultAnsiCodePage()) { SetDefaultAnsiCodePage(CodePage); }
  ~TDefaultCodePage() { SetDefaultAnsiCodePage(FSaved); }

 private:
  int FSaved;
};

// Writes the low byte of each unit first and adds no mark, so callers put FF FE in front
// themselves. U+00E9 becomes E9 00. A character beyond U+FFFF arrives as two surrogate units and
// is written as four bytes.
std::string Utf16LE(std::u16string_view S) {
  std::string B;
  for (char16_t C : S) {
    B += static_cast<char>(C & 0xFF);
    B += static_cast<char>(C >> 8);
  }
  return B;
}

// The key sits in the innermost object, so finding x proves that the full depth was built.
// Nested(2) gives two "object o" lines, "x=1" and two "end" lines; Nested(0) gives just the key
// line.
std::string Nested(int Depth) {
  std::string T;
  for (int I = 0; I < Depth; ++I) T += "object o\r\n";
  T += "x=1\r\n";
  for (int I = 0; I < Depth; ++I) T += "end\r\n";
  return T;
}

}  // namespace

TEST(IniReading, EncodingsBecomeUTF8) {
  // Fixes the page for the rows without a mark, which would otherwise depend on the machine
  // running the test.
  TDefaultCodePage CodePage(1251);
  struct {
    const char* Name;
    std::string Bytes;
    int Kind;
    std::u16string Value;  // of key "k"
    std::string ValueBytes;
  } const Cases[] = {
      {"UTF-8 mark", HexBytes("EF BB BF") + "k=Caf\xC3\xA9", textUTF8, u"Caf\u00E9", "Caf\xC3\xA9"},
      {"UTF-16LE mark", HexBytes("FF FE") + Utf16LE(u"k=Caf\u00E9 \U0001F600\r\n"), textUTF16, u"Caf\u00E9 \U0001F600",
       "Caf\xC3\xA9 \xED\xA0\xBD\xED\xB8\x80"},
      {"UTF-16LE odd byte", HexBytes("FF FE") + Utf16LE(u"k=ab") + "c", textUTF16, u"ab", "ab"},
      {"CP1251 without mark", "k=" + HexBytes("CF F0 E8 E2 E5 F2"), textCodePage, u"\u041F\u0440\u0438\u0432\u0435\u0442",
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"UTF-8 without mark", "k=Caf\xC3\xA9", textCodePage, u"Caf\u00E9", "Caf\xC3\xA9"},
      {"ASCII without mark", "k=plain", textCodePage, u"plain", "plain"},
      {"bad bytes after the mark", HexBytes("EF BB BF") + "k=a\xFF\xC3", textUTF8, u"a\uFFFD\uFFFD", "a\xFF\xC3"},
  };
  // Unmarked bytes that form valid UTF-8 are kept as they are, though the kind is still
  // textCodePage; CF F0 E8 is not valid UTF-8 and is converted from 1251. From UTF-16 the
  // surrogates D83D DE00 are stored as three bytes apiece, ED A0 BD and ED B8 80, and an odd last
  // byte is dropped. Bad bytes after a UTF-8 mark stay in the stored value and turn into U+FFFD
  // when it is read as a string.
  for (const auto& C : Cases) {
    TByteString Bytes;
    EXPECT_EQ(ReadTextBytes(MemoryStreamOf(C.Bytes).Get(), CP_ACP, Bytes), C.Kind) << C.Name;
    auto Ini = IniOf(C.Bytes);
    const TIniItem* K = TIniList::FindItem(Ini.Get(), u"k");
    EXPECT_EQ(TIniItem::GetString(K), C.Value) << C.Name;
    EXPECT_EQ(TIniItem::GetBytes(K).View(), C.ValueBytes) << C.Name;
  }

  // CP1252 through the default code page, and an explicit code page.
  {
    // Overrides the 1251 guard for this block. E9 followed by a space is not valid UTF-8, so the
    // default page decides: under 1252 it is U+00E9, and 80 is the euro sign.
    TDefaultCodePage Western(1252);
    EXPECT_EQ(IniOf("k=caf\xE9 \x80")->ReadString(u"", u"k", u""), u"caf\u00E9 \u20AC");
  }
  TByteString Bytes;
  // The default is 1251 again here, where E9 would be a Cyrillic letter. Getting C3 A9 shows that
  // the page passed in wins over the default.
  EXPECT_EQ(ReadTextBytes(MemoryStreamOf("k=\xE9").Get(), 1252, Bytes), textCodePage);
  EXPECT_EQ(Bytes.View(), "k=\xC3\xA9");

  // Big-endian UTF-16 is not recognised: its bytes are taken as code-page text.
  const std::string BigEndian = HexBytes("FE FF 00 6B 00 3D 00 41");
  EXPECT_EQ(ReadTextBytes(MemoryStreamOf(BigEndian).Get(), CP_ACP, Bytes), textCodePage);
  // The mark's bytes and the zero bytes end up around the letter, so no item has the bare key "k".
  EXPECT_EQ(TIniList::FindItem(IniOf(BigEndian).Get(), u"k"), nullptr);
}

TEST(IniReading, StreamsThatCannotBeReadFail) {
  // The limit is checked on the reported size, before anything is read.
  auto Huge = MakeRef<TSizedStream>(134217728, "k=v");
  TByteString Bytes;
  // 134217728 is 2^27, one byte past the largest accepted size. Both streams here give textNone,
  // so the read counter is what tells a refusal by size from a read that ran short.
  EXPECT_EQ(ReadTextBytes(Huge.Get(), CP_ACP, Bytes), textNone);
  EXPECT_EQ(Huge->Reads, 0);
  auto Largest = MakeRef<TSizedStream>(134217727, "k=v");
  EXPECT_EQ(ReadTextBytes(Largest.Get(), CP_ACP, Bytes), textNone);  // ends early, but was read
  EXPECT_GT(Largest->Reads, 0);

  struct {
    const char* Name;
    TRef<TStream> Stream;
    bool Loads;
    const char* Saved;
  } const Cases[] = {
      {"ends early", MakeRef<TSizedStream>(10, "k=v"), false, ""},
      {"mark, ends early", MakeRef<TSizedStream>(10, "\xEF\xBB\xBFk=v"), false, ""},
      {"size unknown", MakeRef<TSizedStream>(-1, "\xEF\xBB\xBFk=v"), true, "k=v\r\n"},
      {"empty", MakeRef<TSizedStream>(0, ""), true, ""},
      {"null", nullptr, false, ""},
  };
  // The document starts with "old=1", so an empty saved text proves that a failed load also clears
  // the list. An empty stream and a null one both leave nothing behind; the returned flag
  // separates them. A size of -1 means the text is read until the stream ends, so running out is
  // no failure there.
  for (const auto& C : Cases) {
    auto Ini = IniOf("old=1");
    EXPECT_EQ(Ini->LoadFromStream(C.Stream.Get()), C.Loads) << C.Name;
    EXPECT_EQ(SavedText(Ini.Get()), C.Saved) << C.Name;
  }
  // A short read must not hand back the part that did arrive.
  EXPECT_FALSE(LoadText(MakeRef<TSizedStream>(10, "k=v").Get(), Bytes));
  EXPECT_TRUE(Bytes.IsEmpty());
}

TEST(IniReading, TokenizerLines) {
  struct {
    const char* Line;
    int Kind;
    const char* Key;
    const char* Value;
    int Indent;
  } const Cases[] = {
      {"key = some value", ilKey, "key", "some value", 0},
      {" \t key\t=\t v \t", ilKey, "key", "v", 3},
      {"k=", ilKey, "k", "", 0},
      {"a=b=c", ilKey, "a", "b=c", 0},
      {"=x", ilText, "", "=x", 0},
      {";x ", ilText, "", ";x", 0},
      {"  plain text  ", ilText, "", "plain text", 2},
      {"", ilText, "", "", 0},
      {"   ", ilText, "", "", 3},
      {"[ Main ]", ilSection, "Main", "[ Main ]", 0},
      {"[Main] trailing", ilSection, "Main", "[Main] trailing", 0},
      {"[]", ilSection, "", "[]", 0},
      {"[Main", ilText, "", "[Main", 0},
      {"object a:b:c", ilObject, "a:b", "c", 0},
      {"object Btn : Button ", ilObject, "Btn", "Button", 0},
      {"OBJECT x", ilObject, "x", "", 0},
      {"object", ilObject, "", "", 0},
      {"object \t ", ilObject, "", "", 0},
      {"object :T", ilObject, "", "T", 0},
      {"object a:", ilObject, "a", "", 0},
      {"object = 5", ilKey, "object", "5", 0},
      {"object=3", ilKey, "object", "3", 0},
      {"objects", ilText, "", "objects", 0},
      {"object_x = 1", ilKey, "object_x", "1", 0},
      {"end of block", ilEnd, "", "", 0},
      {"  END", ilEnd, "", "", 2},
      {"end;", ilEnd, "", "", 0},
      {"end = 1", ilKey, "end", "1", 0},
      {"ending", ilText, "", "ending", 0},
  };
  // Indent counts blanks before the text, a tab as one, so " \t key" gives 3. The first "=" splits
  // key from value and beats the keywords, so "object = 5" is a key line, while an empty key makes
  // the line plain text. The last colon splits an object's name from its type: "a:b:c" is name
  // "a:b", type "c". A keyword must end at a word boundary, so "end;" closes a block and "ending"
  // is text.
  for (const auto& C : Cases) {
    TIniParserParams P(TByteString::FromString(C.Line));
    EXPECT_EQ(NextIniLine(P), C.Kind) << C.Line;
    // Key and value are offsets into P.Text, so they are copied out for comparison. A section's
    // value is its header line from the bracket on, including anything after the closing bracket.
    EXPECT_EQ(P.Text.Copy(P.KeyStart, P.KeyLen).View(), C.Key) << C.Line;
    EXPECT_EQ(P.Text.Copy(P.ValueStart, P.ValueLen).View(), C.Value) << C.Line;
    EXPECT_EQ(P.Indent, C.Indent) << C.Line;
    // None of these texts holds a line break, so one call has to use up the whole text.
    EXPECT_EQ(P.Pos, P.End) << C.Line;
  }
}

TEST(IniReading, TokenizerLineBreaks) {
  struct {
    const char* Text;
    int LineEnd;
    int32_t Next;  // where the next line starts
  } const Cases[] = {
      {"x\r\ny", leCrLf, 3}, {"x\n\ry", leLfCr, 3}, {"x\ry", leCr, 2}, {"x\ny", leLf, 2},
      {"x", leNone, 1},      {"x\r\ry", leCr, 2},   {"x\n\ny", leLf, 2},
  };
  // Two different break characters in a row count as one break, in either order; the same one
  // twice counts as two. In "x\r\ry" the next line therefore starts at 2 and is blank, while in
  // "x\n\ry" it starts at 3.
  for (const auto& C : Cases) {
    TIniParserParams P(TByteString::FromString(C.Text));
    NextIniLine(P);
    EXPECT_EQ(P.LineEnd, C.LineEnd) << C.Text;
    EXPECT_EQ(P.Pos, C.Next) << C.Text;
  }
}

TEST(IniReading, BlocksAndSections) {
  struct {
    const char* Name;
    const char* Text;
    const char* Saved;
  } const Cases[] = {
      {"object block", "object Btn:Button\nx=1\nEND\n", "object Btn:Button\r\n  x=1\r\nend\r\n"},
      {"repeated section merges", "[A]\na=1\n[B]\nb=1\n[a]\nc=1\n", "[A]\r\na=1\r\nc=1\r\n[B]\r\nb=1\r\n"},
      {"stray end", "end\n[S]\nEND now\n", "end\r\n[S]\r\nend\r\n"},
      {"unclosed block closes at the end", "[S]\nobject A\nobject B\nx=1", "[S]\r\nobject A\r\n  object B\r\n    x=1\r\n  end\r\nend\r\n"},
      {"header inside a block", "[A]\nobject X\na=1\n[B]\nb=2\n",
       "[A]\r\nobject X\r\n  a=1\r\nend\r\n[B]\r\nb=2\r\n"},
      {"header inside nested blocks", "[A]\nobject X\nobject Y\na=1\n[B]\nb=2\n",
       "[A]\r\nobject X\r\n  object Y\r\n    a=1\r\n  end\r\nend\r\n[B]\r\nb=2\r\n"},
      {"header of a known section inside a block", "[A]\nobject X\n[A]\na=1\n",
       "[A]\r\nobject X\r\nend\r\na=1\r\n"},
      {"name with a colon and no type", "object a:b:\n", "object a:b:\r\nend\r\n"},
      {"empty section names stay apart", "[]\na=1\n[ ]\nb=2\n", "[]\r\na=1\r\n[]\r\nb=2\r\n"},
  };
  // A header closes any blocks still open, then goes to the section of that name, ignoring case,
  // or adds a new one; empty names are not merged. So "c=1" under "[a]" lands in "[A]", before
  // "[B]". The trailing colon of "object a:b:" has to be saved, because "object a:b" would read
  // back as name "a" with type "b".
  for (const auto& C : Cases) {
    auto Ini = IniOf(C.Text);
    const std::string Saved = SavedText(Ini.Get());
    EXPECT_EQ(Saved, C.Saved) << C.Name;
    // The saved text reads back to itself.
    EXPECT_EQ(SavedText(IniOf("\xEF\xBB\xBF" + Saved).Get()), Saved) << C.Name;
  }
}

TEST(IniReading, RewritingKeepsTheOrderOfEveryLine) {
  // Mixes four kinds of line break, tabs, stray blanks and odd letter case. Saving evens these out
  // but must keep comments and blank lines in their places, including those inside blocks.
  const std::string Source =
      "; head comment\n"
      "top = 1\n"
      "\n"
      "[Main]\r\n"
      "  minorversion = 34  \r\n"
      "; comment between\r\n"
      "Object Slide1 : Slide\r\n"
      "\tname=First\r\n"
      "\tobject Text1:Text\r\n"
      "\t\ttext=Hello = world\r\n"
      "\t\tend\r\n"
      "\t; inside\r\n"
      "END\r\n"
      "\r\n"
      "[Sounds]\r"
      "track1=a.mp3\r"
      "track2=b.mp3\r";
  const std::string Expected =
      "; head comment\r\n"
      "top=1\r\n"
      "\r\n"
      "[Main]\r\n"
      "minorversion=34\r\n"
      "; comment between\r\n"
      "object Slide1:Slide\r\n"
      "  name=First\r\n"
      "  object Text1:Text\r\n"
      "    text=Hello = world\r\n"
      "  end\r\n"
      "  ; inside\r\n"
      "end\r\n"
      "\r\n"
      "[Sounds]\r\n"
      "track1=a.mp3\r\n"
      "track2=b.mp3\r\n";
  auto Ini = IniOf(Source);
  EXPECT_EQ(SavedText(Ini.Get()), Expected);
  // The normalised form has to be a fixed point, so that loading and saving again changes nothing.
  EXPECT_EQ(SavedText(IniOf(Expected).Get()), Expected);
  // Section and key names are matched without regard to case, and an empty section name reads the
  // keys that stand before the first header.
  EXPECT_EQ(Ini->ReadInteger(u"main", u"MinorVersion", 0), 34);
  EXPECT_EQ(Ini->ReadString(u"", u"top", u""), u"1");
  // The path is split at the dots and followed from section to object to nested object to key. The
  // value keeps its own " = " because only the first "=" of the line splits it.
  EXPECT_EQ(TIniItem::GetString(Ini->ItemByPath(Ini.Get(), u"Main.Slide1.Text1.text", u'.', false)), u"Hello = world");
}

TEST(IniReading, TextLoadedIntoOtherListsKeepsHeadersAsText) {
  // An object cannot hold sections, so "[S]" and "[T]" become text lines among its children. A
  // header still ends an open block, which is why "end" for X comes before "[T]". The "end" with
  // no block open is kept as a line.
  auto Obj = MakeRef<TIniObject>();
  ASSERT_TRUE(Obj->LoadFromStream(MemoryStreamOf("a=1\n[S]\nb=2\nend\nobject X\n[T]\nc=3\n").Get()));
  EXPECT_EQ(SavedText(Obj.Get()), "object\r\n  a=1\r\n  [S]\r\n  b=2\r\n  end\r\n  object X\r\n  end\r\n  [T]\r\n  c=3\r\nend\r\n");
}

TEST(IniReading, NestingDepthIsLimited) {
  auto Ini = MakeRef<TIniFile>();
  ASSERT_TRUE(Ini->LoadFromStream(MemoryStreamOf(Nested(MaxIniNesting)).Get()));
  TIniList* L = Ini.Get();
  // Goes down one object per level. A document with fewer levels than asked for would not have "x"
  // in the list where this walk stops.
  for (int I = 0; I < MaxIniNesting; ++I) L = TIniList::FirstObject(L);
  EXPECT_EQ(TIniItem::GetString(TIniList::FindItem(L, u"x")), u"1");

  struct {
    const char* Name;
    std::string Text;
  } const TooDeep[] = {
      {"one level more", Nested(MaxIniNesting + 1)},
      {"unclosed", std::string(200000, '\n') + [] {
         std::string T;
         for (int I = 0; I < 100000; ++I) T += "object\n";
         return T;
       }()},
  };
  for (const auto& C : TooDeep) {
    // On the first pass the list still holds the accepted document from above, so a count of zero
    // shows that the failure emptied it. In the "unclosed" case 200000 blank lines come before the
    // nesting goes too deep, and those must go as well.
    EXPECT_FALSE(Ini->LoadFromStream(MemoryStreamOf(C.Text).Get())) << C.Name;
    EXPECT_EQ(Ini->Count(), 0) << C.Name;
    EXPECT_EQ(Ini->Sections()->GetCount(), 0) << C.Name;
    // The escaped form is loaded by a different call and has to obey the same limit.
    TByteString Escaped = EscapeIniText(FromUtf8(C.Text));
    EXPECT_FALSE(Ini->LoadFromEscaped(Escaped)) << C.Name;
    EXPECT_EQ(Ini->Count(), 0) << C.Name;
  }
}

TEST(IniReading, TextInMemoryReadsAsTextCopiedFromAStream) {
  // Memory and string streams are read where their bytes lie; a window over the same bytes is
  // copied first. Both give the same document, result and stream position.
  const std::string Bom = "\xEF\xBB\xBF";
  std::string Large = Bom + "[Slides]\r\n";
  for (int I = 0; Large.size() < (2u << 20) + 4096; ++I)
    Large += "object S" + std::to_string(I) + ":Slide\r\n  a=" + std::to_string(I) +
             "\r\n  ; c\r\n  object I:Image\r\n    file=x.jpg\r\n  end\r\nend\r\n\r\n";
  struct {
    const char* Name;
    std::string Text;
  } const Cases[] = {
      {"document", Bom + "; head\r\nk=v\r\n[Main]\r\nx = 1\r\nobject A:B\r\n  y=2\r\n  object C\r\n  end\r\n"
                         "  z=3\r\nend\r\n[Other]\nend\n[main]\r\nw=4\r\n"},
      {"header inside blocks", Bom + "[S]\nobject a\nobject b\nk=1\n[T]\nm=2\n[S]\nn=3"},
      {"mark only", Bom},
      {"mark and one byte", Bom + "x"},
      {"mark and blank lines", Bom + " \t\r\n\r\n"},
      {"no mark", "[Main]\r\nk=v\r\n"},
      {"UTF-16", "\xFF\xFE" + Utf16LE(u"[M]\r\nk=\u00E9\r\n")},
      {"deepest", Bom + Nested(MaxIniNesting)},
      {"too deep", Bom + Nested(MaxIniNesting + 1)},
      {"large", Large},
  };
  for (const auto& C : Cases) {
    // Starting at 1 leaves one byte fewer than the stream's size, so the load fails even for
    // well-formed text. Both routes must agree on that failure and on where it leaves the stream.
    for (int64_t Start : {0, 1}) {
      auto Source = MemoryStreamOf(C.Text);
      auto Window = MakeRef<TPartialStream>(Source.Get(), 0, static_cast<int64_t>(C.Text.size()), false);
      Window->SetPosition(Start);
      auto Copied = MakeRef<TIniFile>();
      const bool CopiedLoaded = Copied->LoadFromStream(Window.Get());
      // Name is a plain char pointer; the view makes this compare the text instead of the
      // addresses.
      EXPECT_EQ(CopiedLoaded, Start == 0 && std::string_view(C.Name) != "too deep") << C.Name;
      TRef<TStream> InMemory[] = {TRef<TStream>(MemoryStreamOf(C.Text)), TRef<TStream>(MakeRef<TStringStream>(C.Text))};
      for (TRef<TStream>& S : InMemory) {
        S->SetPosition(Start);
        auto Ini = IniOf("stale=1\r\n");
        EXPECT_EQ(Ini->LoadFromStream(S.Get()), CopiedLoaded) << C.Name << " from " << Start;
        EXPECT_EQ(S->GetPosition(), Window->GetPosition()) << C.Name << " from " << Start;
        EXPECT_EQ(SavedText(Ini.Get()), SavedText(Copied.Get())) << C.Name << " from " << Start;
        // A header kept as a text line saves exactly like a real section, so equal saved texts do
        // not prove equal sections. The count does.
        EXPECT_EQ(Ini->Sections()->GetCount(), Copied->Sections()->GetCount()) << C.Name << " from " << Start;
      }
    }
  }
}

TEST(IniReading, RepeatedKeysAndValuesOfALargeTextKeepTheirBytes) {
  // Large enough for the reader to share repeated keys and values: texts that repeat, differ
  // in one byte, in letter case or in length (around the longest shared), and many unique
  // ones pushing earlier texts out, each read back byte for byte.
  std::vector<std::string> Texts;
  // Adds three texts per length: a lower-case one, the same with its last letter set to Z, and
  // that one with its first character lowered by 32, which makes a small letter a capital. Length
  // 3 gives "dkr", "dkZ" and "DkZ".
  for (int Len = 1; Len <= 70; ++Len) {
    std::string T(static_cast<size_t>(Len), 'a');
    for (int I = 0; I < Len; ++I) T[static_cast<size_t>(I)] = static_cast<char>('a' + (I * 7 + Len) % 26);
    Texts.push_back(T);
    T.back() = 'Z';
    Texts.push_back(T);
    T[0] = static_cast<char>(T[0] - 32);
    Texts.push_back(T);
  }
  std::string Text = "[Main]\r\n";
  std::vector<std::pair<std::string, std::string>> Lines;
  for (int I = 0; Text.size() < (256u << 10); ++I) {
    // There are 210 texts, and stepping by 5 visits 42 of them, so the keys repeat every 42 lines.
    // For the values, I / 7 shifts the step as the text grows, so that a repeated key meets
    // different values. Every third value is unique.
    const std::string& K = Texts[static_cast<size_t>(I * 5) % Texts.size()];
    std::string V = I % 3 == 0 ? "unique " + std::to_string(I) : Texts[static_cast<size_t>(I * 11 + I / 7) % Texts.size()];
    Lines.emplace_back(K, V);
    Text += K + "=" + V + "\r\n";
  }
  auto Ini = IniOf(Text);
  // The lines were built in the form the writer uses, with no blanks around "=" and CR LF at the
  // end, so the output must equal the input exactly.
  EXPECT_EQ(SavedText(Ini.Get()), Text);
  TIniSection* Main = Ini->FindSection(u"Main");
  ASSERT_NE(Main, nullptr);
  // Repeated keys stay separate lines and are not merged. The assertion also guards the loop
  // below, which takes items by index.
  ASSERT_EQ(Main->Count(), static_cast<int32_t>(Lines.size()));
  for (size_t I = 0; I < Lines.size(); ++I) {
    const TIniItem* Item = Main->Item(static_cast<int32_t>(I));
    ASSERT_EQ(Item->Key().View(), Lines[I].first) << I;
    ASSERT_EQ(Item->Value().View(), Lines[I].second) << I;
  }
}

TEST(IniEscaped, TextsRoundTrip) {
  struct {
    std::u16string Text;
    const char* Escaped;
    std::u16string Back;
  } const Cases[] = {
      {u"a\\b\nc", "a\\\\b\\nc", u"a\\b\r\nc"},
      {u"a\r\nb\n\rc\r\rd", "a\\nb\\nc\\n\\nd", u"a\r\nb\r\nc\r\n\r\nd"},
      {u"tab\there\x01!", "tabhere!", u"tabhere!"},
      {u"\u00E9\\", "\xC3\xA9\\\\", u"\u00E9\\"},
      {u"", "", u""},
  };
  // Any kind of break is escaped as \n and comes back as CR LF, so "a\nb" returns as "a\r\nb" and
  // not as it was. Tabs and other control characters are dropped on the way out, so they do not
  // come back either.
  for (const auto& C : Cases) {
    const TByteString E = EscapeIniText(C.Text);
    EXPECT_EQ(E.View(), C.Escaped);
    EXPECT_EQ(UnescapeIniText(E), C.Back);
  }
  // A backslash must be followed by a known letter or another backslash. In the last text, x and
  // three backslashes, the first two make a pair and the third has no partner.
  for (const char* Malformed : {"abc\\", "a\\qb", "\\", "x\\\\\\"}) {
    EXPECT_EQ(UnescapeIniText(TByteString::FromString(Malformed)), u"") << Malformed;
    auto Ini = IniOf("old=1");
    // UnescapeIniText gives an empty string for malformed text and for empty text alike; this call
    // reports the failure through its result and empties the list.
    EXPECT_FALSE(Ini->LoadFromEscaped(TByteString::FromString(Malformed))) << Malformed;
    EXPECT_EQ(Ini->Count(), 0) << Malformed;
  }
  // The two numbers are a start and a length. From offset 2, four bytes are taken, a, backslash, n
  // and b, and the dashes on both sides stay out.
  EXPECT_EQ(UnescapeIniBytes(TByteString::FromString("--a\\nb--"), 2, 4).View(), "a\r\nb");
}

TEST(IniEscaped, DocumentsRoundTrip) {
  auto Ini = IniOf("[S]\npath=C:\\Shows\\a.jpg\nobject O:T\nx=\\n\nend\n");
  TByteString Escaped;
  ASSERT_TRUE(Ini->SaveToEscaped(Escaped));
  // The value of x is a backslash and the letter n, not a line break. Doubling the backslash keeps
  // it apart from the \n that ends a line. The escaped text also carries the block's indent, which
  // is dropped again on reading.
  EXPECT_EQ(Escaped.View(), "[S]\\npath=C:\\\\Shows\\\\a.jpg\\nobject O:T\\n  x=\\\\n\\nend\\n");
  auto Back = MakeRef<TIniFile>();
  ASSERT_TRUE(Back->LoadFromEscaped(Escaped));
  EXPECT_EQ(SavedText(Back.Get()), SavedText(Ini.Get()));
  EXPECT_EQ(Back->ReadString(u"S", u"path", u""), u"C:\\Shows\\a.jpg");
}

class IniFiles : public FileLayerTest {};

TEST_F(IniFiles, SaveToFileWritesMarkedUTF8AndLoadsBack) {
  auto Ini = IniOf("[Main]\ntitle=Caf\xC3\xA9\n");
  Ini->SaveToFile(Path("out.ini"));
  // The file is read back raw because the mark at its start is part of what is checked; the text
  // after it has the usual saved form.
  EXPECT_EQ(TTempDir::Read(Dir.File("out.ini")), "\xEF\xBB\xBF[Main]\r\ntitle=Caf\xC3\xA9\r\n");
  auto Back = MakeRef<TIniFile>();
  ASSERT_TRUE(Back->LoadFromFile(Path("out.ini")));
  EXPECT_EQ(Back->ReadString(u"main", u"title", u""), u"Caf\u00E9");

  // Back still holds the document loaded above, so the zero count shows that a missing file clears
  // it. Loading reports a missing file by its result, whereas saving into a missing folder throws.
  EXPECT_FALSE(Back->LoadFromFile(Path("missing.ini")));
  EXPECT_EQ(Back->Count(), 0);
  EXPECT_THROW(Ini->SaveToFile(Path("no/such/folder/out.ini")), Exception);

  // Must run before the "RES:" name is opened, since it registers the resource which that name
  // refers to.
  RegisterResources_test_foundation();
  ASSERT_TRUE(Back->LoadFromFile(u"RES:TreeSample.ini"));
  EXPECT_EQ(Back->ReadInteger(u"Main", u"minorversion", 0), 34);
  EXPECT_EQ(Back->ReadString(u"Main", u"title", u""), u"Caf\u00E9");
}

TEST(IniReading, TextReadAWindowAtATimeLoadsAsTextInMemory) {
  // A stream's UTF-8 text is parsed as it arrives, through a window of some 256 KiB: lines and
  // line-break pairs across the window's edge at every offset around it, a line longer than
  // the window, every kind of break, a stream handing out odd pieces, one that ends early, one
  // that fails part-way and blocks nested too deeply all give what the same text in memory
  // gives, with the stream left at the same place.
  const std::string Bom = "\xEF\xBB\xBF";
  // Has to stay in step with the reader's window. If that size changes, the cases below still pass
  // but no longer place their breaks at its edge.
  const size_t Window = 256u << 10;
  std::string Body = "[Main]\r\n";
  // Goes past three windows, so several edges fall inside the text, and changes the kind of break
  // from object to object.
  for (int I = 0; Body.size() < 3 * Window; ++I) {
    static const char* const Breaks[] = {"\r\n", "\n", "\r", "\n\r"};
    const char* Br = Breaks[I % 4];
    Body += "object S" + std::to_string(I) + ":Slide" + Br + "  k" + std::to_string(I % 17) + " = v" +
            std::to_string(I) + Br + "  ; text" + Br + Br + "end" + Br;
  }
  struct TCase {
    std::string Name, Text;
  };
  std::vector<TCase> Cases;
  for (size_t Pad : {0, 1, 2, 3}) {
    // The padding moves every line's place against the window's edges.
    std::string T = Bom + std::string(Pad, ' ') + "pad=1\r\n" + Body;
    Cases.push_back({"pad " + std::to_string(Pad), T});
  }
  // The mark adds 3 bytes in front. With Before at Window - 4 the pair starts at offset Window -
  // 1, so its second byte is the first one of the next window. The range also covers Window - 1,
  // which splits the pair if the mark is not counted.
  for (size_t Before = Window - 4; Before <= Window + 1; ++Before)
    for (const char* Pair : {"\r\n", "\n\r", "\n"}) {
      // A line break (a pair, or one byte) at each place around the first window's end.
      Cases.push_back({"break after " + std::to_string(Before),
                       Bom + std::string(Before, 'x') + Pair + "k=v" + Pair + "m=w" + Pair});
    }
  Cases.push_back({"line longer than the window", Bom + "a=" + std::string(3 * Window + 7, 'q') + "\r\nb=2\r\n" + Body});
  Cases.push_back({"no break at the end", Bom + Body + "last=1"});
  // The text after the failing part gives the two routes room to stop at different places; the
  // position check below would show it.
  Cases.push_back({"too deep", Bom + Body + Nested(MaxIniNesting + 1) + Body});
  for (const TCase& C : Cases) {
    auto Expected = MakeRef<TIniFile>();
    auto Memory = MemoryStreamOf(C.Text);
    const bool ExpectedLoaded = Expected->LoadFromStream(Memory.Get());
    EXPECT_EQ(ExpectedLoaded, C.Name != "too deep") << C.Name;
    const std::string ExpectedText = SavedText(Expected.Get());
    // Covers pieces much smaller than the window and pieces larger than it, so filling the window
    // may take many reads.
    for (int32_t Piece : {7, 4096, 1 << 20}) {
      auto Source = MakeRef<TPieceStream>(C.Text, Piece);
      auto Ini = IniOf("stale=1\r\n");
      EXPECT_EQ(Ini->LoadFromStream(Source.Get()), ExpectedLoaded) << C.Name << " in pieces of " << Piece;
      EXPECT_EQ(Source->GetPosition(), Memory->GetPosition()) << C.Name << " in pieces of " << Piece;
      EXPECT_EQ(SavedText(Ini.Get()), ExpectedText) << C.Name << " in pieces of " << Piece;
    }
  }
  const std::string Text = Bom + Body;
  // Ends early: the window gets less than the size announced.
  auto Short = MakeRef<TSizedStream>(static_cast<int64_t>(Text.size()) + 10, Text);
  auto Ini = IniOf("stale=1\r\n");
  EXPECT_FALSE(Ini->LoadFromStream(Short.Get()));
  EXPECT_EQ(SavedText(Ini.Get()), "");
  // Fails part-way, after some windows were parsed: the error comes through, the list is empty.
  auto Failing = MakeRef<TPieceStream>(Text, 4096, static_cast<int64_t>(2 * Window + 100));
  Ini = IniOf("stale=1\r\n");
  EXPECT_THROW(Ini->LoadFromStream(Failing.Get()), EStreamReadError);
  EXPECT_EQ(SavedText(Ini.Get()), "");
}
