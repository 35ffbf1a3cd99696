#include "foundation/TextSaver.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "foundation/IniEscape.h"
#include "foundation/IniFile.h"

namespace {

// Writes key lines piece by piece, through WriteIndent, WriteBytes and NewLine.
class TPiecewiseSaver : public TBytesTextSaver {
 public:
  void WriteKeyLine(int32_t Indent, std::string_view Key, std::string_view Value) override {
    TTextSaver::WriteKeyLine(Indent, Key, Value);
  }
};

std::string SavedBytes(TBytesTextSaver& S) {
  S.Finish();
  return std::string(S.Buffer().begin(), S.Buffer().end());
}

}  // namespace

TEST(TextSaver, KeyLinesWrittenWholeMatchTheirPieces) {
  // Indents (none, negative, past the run of spaces), empty keys and values, and enough lines
  // of every length that some meet the end of the buffer at each place as it grows.
  const std::string Long(300, 'v');
  struct {
    int32_t Indent;
    std::string_view Key, Value;
  } const Lines[] = {
      {0, "k", "v"}, {-3, "k", "v"}, {2, "", "text"}, {4, "key", ""}, {5, "", ""},
      {0, "", ""},   {97, "a", "b"}, {200, "x", Long}, {1, Long, Long}, {3, "=", "=\r\n"},
  };
  TBytesTextSaver Whole;
  TPiecewiseSaver Pieces;
  Whole.WriteBOM();
  Pieces.WriteBOM();
  for (int Round = 0; Round < 600; ++Round)
    for (const auto& L : Lines) {
      const std::string_view Key = L.Key.substr(0, L.Key.size() - (L.Key.size() > 1 ? Round % 2 : 0));
      Whole.WriteKeyLine(L.Indent + Round % 3, Key, L.Value.substr(static_cast<size_t>(Round) % (L.Value.size() + 1)));
      Pieces.WriteKeyLine(L.Indent + Round % 3, Key, L.Value.substr(static_cast<size_t>(Round) % (L.Value.size() + 1)));
    }
  const std::string Expected = SavedBytes(Pieces);
  EXPECT_GT(Expected.size(), 100000u);
  EXPECT_EQ(SavedBytes(Whole), Expected);
  EXPECT_EQ(std::string_view(Expected).substr(3, 8), "k=v\r\nk=v");

  // The escaping saver escapes key lines too.
  TValueTextSaver Escaped;
  Escaped.WriteKeyLine(2, "a\\b", "c");
  Escaped.WriteKeyLine(0, "", "");
  EXPECT_EQ(SavedBytes(Escaped), "  a\\\\b=c\\n\\n");
}

TEST(TextSaver, ObjectLinesShortAndLong) {
  // Object header lines are put together when short and written piece by piece when long
  // (past 256 bytes); both give the same line, plain and escaped.
  const std::string Long(300, 'n');
  struct {
    std::string Name, Type, Header;
  } const Cases[] = {
      {"", "", "object"},
      {"a", "", "object a"},
      {"", "T", "object :T"},
      {"a", "T", "object a:T"},
      {"a:b", "", "object a:b:"},
      {std::string(249, 'n'), "", "object " + std::string(249, 'n')},   // 256 bytes
      {std::string(248, 'n'), "T", "object " + std::string(248, 'n') + ":T"},  // 257 bytes
      {Long, "Type", "object " + Long + ":Type"},
      {Long + ":x", "", "object " + Long + ":x:"},
      {"a\\b", "", "object a\\b"},
  };
  for (const auto& C : Cases) {
    auto Obj = MakeRef<TIniObject>(TByteString::FromString(C.Name), TByteString::FromString(C.Type));
    Obj->WriteItemString(u"k", u"v");
    TBytesTextSaver Plain;
    Obj->WriteIndented(&Plain, 2);
    EXPECT_EQ(SavedBytes(Plain), "  " + C.Header + "\r\n    k=v\r\n  end\r\n") << C.Name;
    TValueTextSaver Escaped;
    Obj->WriteIndented(&Escaped, 0);
    std::string Header;
    for (char Ch : C.Header) Header += Ch == '\\' ? "\\\\" : std::string(1, Ch);
    EXPECT_EQ(SavedBytes(Escaped), Header + "\\n  k=v\\nend\\n") << C.Name;
  }
}
