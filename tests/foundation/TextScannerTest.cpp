#include "foundation/TextScanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/CodePages.h"
#include "foundation/MemoryStream.h"
#include "support/HexBytes.h"
#include "TestStreams.h"

namespace {

// A scanner over a stream of Bytes, reset; the scanner owns the stream.
TRef<TTextScanner> ScannerOf(const std::string& Bytes) {
  TRef<TTextScanner> T = CreateTextScanner(MemoryStreamOf(Bytes).Detach(), true);
  T->Reset();
  return T;
}

// UTF-16 text as bytes, in either order.
std::string UTF16(std::u16string_view S, bool BigEndian) {
  std::string R;
  for (const char16_t U : S) {
    const char Hi = static_cast<char>(U >> 8), Lo = static_cast<char>(U & 0xFF);
    R += BigEndian ? Hi : Lo;
    R += BigEndian ? Lo : Hi;
  }
  return R;
}

const TCharSet Blanks = TCharSet::Of(" \t\r\n");

TRef<TTextScanner> FailingScannerOf(const std::string& Bytes, int64_t FailFrom) {
  TRef<TTextScanner> T = CreateTextScanner(MakeRef<TPieceStream>(Bytes, INT32_MAX, FailFrom).Detach(), true);
  T->Reset();
  return T;
}

}  // namespace

TEST(TextScanner, TheByteOrderMarkPicksTheScanner) {
  struct {
    std::string Bytes;
    const char16_t* Class;
    int64_t TextStart;
    std::u16string Text;  // the whole text after the mark
  } const Cases[] = {
      {HexBytes("EF BB BF") + "a\xC3\xA9", u"TUTF8Scanner", 3, u"a\u00e9"},
      {HexBytes("FF FE") + UTF16(u"a\u00e9\u4e2d", false), u"TUTF16Scanner", 2, u"a\u00e9\u4e2d"},
      {HexBytes("FE FF") + UTF16(u"a\u00e9\u4e2d", true), u"TUTF16Scanner", 2, u"a\u00e9\u4e2d"},
      // Without a mark: valid UTF-8 reads as UTF-8, anything else in the default code page.
      {"a\xC3\xA9", u"TAnsiScanner", 0, u"a\u00e9"},
      {"caf\xE9", u"TAnsiScanner", 0, u"caf\u00e9"},
      {HexBytes("EF BB"), u"TAnsiScanner", 0, u"\u00ef\u00bb"},
      {"", u"TAnsiScanner", 0, u""},
  };
  ASSERT_EQ(DefaultAnsiCodePage(), 1252);
  for (const auto& C : Cases) {
    const TRef<TTextScanner> T = ScannerOf(C.Bytes);
    EXPECT_EQ(T->ClassName(), C.Class) << BytesToHex(C.Bytes);
    EXPECT_EQ(T->TextStart(), C.TextStart) << BytesToHex(C.Bytes);
    EXPECT_EQ(T->GetPosition(), C.TextStart) << BytesToHex(C.Bytes);
    std::u16string S;
    EXPECT_TRUE(T->GetText(C.TextStart, static_cast<int32_t>(C.Bytes.size() - C.TextStart), S));
    EXPECT_EQ(S, C.Text) << BytesToHex(C.Bytes);
  }
  const TRef<TTextScanner> BE = ScannerOf(HexBytes("FE FF 00 41"));
  EXPECT_TRUE(static_cast<TUTF16Scanner*>(BE.Get())->BigEndian());
  EXPECT_EQ(BE->CurrentChar(), 'A');
}

TEST(TextScanner, RangesThatCannotBeConverted) {
  // A range ending inside a UTF-8 sequence (the second byte of "é").
  const TRef<TTextScanner> U = ScannerOf(HexBytes("EF BB BF") + "ab\xC3\xA9");
  std::u16string S;
  EXPECT_FALSE(U->GetText(3, 3, S));
  EXPECT_TRUE(U->Failed());
  EXPECT_EQ(U->ErrorText(), u"TUTF8Scanner.GetText: Not Enought Data for Text Conversion");
  EXPECT_TRUE(U->GetText(3, 4, S));
  EXPECT_EQ(S, u"ab\u00e9");
  EXPECT_TRUE(U->Failed());  // until the next Reset
  U->Reset();
  EXPECT_FALSE(U->Failed());
  // An invalid lead byte fails the same way.
  const TRef<TTextScanner> V = ScannerOf(HexBytes("EF BB BF 61 80 62"));
  EXPECT_FALSE(V->GetText(3, 3, S));
  EXPECT_EQ(V->ErrorText(), u"TUTF8Scanner.GetText: Not Enought Data for Text Conversion");

  const TRef<TTextScanner> W = ScannerOf(HexBytes("FF FE") + UTF16(u"abc", false));
  EXPECT_FALSE(W->GetText(2, 3, S));
  EXPECT_EQ(W->ErrorText(), u"TUTF16Scanner.GetText: Invalid Text Conversion Len");
  EXPECT_TRUE(W->GetText(4, 4, S));
  EXPECT_EQ(S, u"bc");
}

TEST(TextScanner, SkipToAndSkipWhile) {
  const TRef<TTextScanner> T = ScannerOf(HexBytes("EF BB BF") + "  \t\xC3\xA9 x;y");
  EXPECT_TRUE(T->SkipWhile(Blanks));
  EXPECT_EQ(T->GetPosition(), 6);  // stops at the first byte of the sequence
  EXPECT_EQ(T->CurrentChar(), 0xC3);
  EXPECT_TRUE(T->SkipTo(TCharSet::Of(";")));
  EXPECT_EQ(T->GetPosition(), 10);
  EXPECT_TRUE(T->Advance(1));
  EXPECT_EQ(T->CurrentChar(), 'y');
  EXPECT_FALSE(T->SkipTo(TCharSet::Of(";")));
  EXPECT_TRUE(T->AtEnd());
  EXPECT_EQ(T->CurrentChar(), 0);
  EXPECT_FALSE(T->SkipWhile(Blanks));

  // Bytes from 0x80 on are never members of a set.
  TCharSet High;
  High.Include(0xC3);
  const TRef<TTextScanner> A = ScannerOf("\xC3\xA9" "a");
  EXPECT_FALSE(A->SkipTo(High));

  // UTF-16: units above 0x7F read as 255 and stop SkipWhile.
  const TRef<TTextScanner> W = ScannerOf(HexBytes("FE FF") + UTF16(u"  \u00e9x", true));
  EXPECT_TRUE(W->SkipWhile(Blanks));
  EXPECT_EQ(W->GetPosition(), 6);
  EXPECT_EQ(W->CurrentChar(), 255);
  EXPECT_TRUE(W->SkipTo(TCharSet::Of("x")));
  EXPECT_EQ(W->GetPosition(), 8);
}

TEST(TextScanner, AdvanceStaysWhenItCannotArrive) {
  const TRef<TTextScanner> T = ScannerOf("abcdef");
  EXPECT_TRUE(T->Advance(2));
  EXPECT_EQ(T->GetPosition(), 2);
  EXPECT_FALSE(T->Advance(10));
  EXPECT_EQ(T->GetPosition(), 2);
  EXPECT_EQ(T->CurrentChar(), 'c');
  EXPECT_FALSE(T->Advance(-3));  // before the text
  EXPECT_FALSE(T->Advance(INT64_MAX));
  EXPECT_EQ(T->GetPosition(), 2);
  EXPECT_TRUE(T->Advance(4));  // exactly to the end
  EXPECT_EQ(T->CurrentChar(), 0);
  // A position before the mark is taken as the start of the text.
  const TRef<TTextScanner> U = ScannerOf(HexBytes("EF BB BF") + "ab");
  U->SetPosition(0);
  EXPECT_EQ(U->GetPosition(), 3);
}

TEST(TextScanner, TextBeyondTheWindow) {
  const int32_t Window = TBufferedScanner::BufferSize;
  std::string Text(Window + 5000, 'a');
  Text[Window + 100] = ';';
  for (int32_t I = 0; I < 3000; ++I) Text[Window + 1000 + I] = static_cast<char>('A' + I % 26);
  const TRef<TTextScanner> T = ScannerOf(HexBytes("EF BB BF") + Text);
  // A range outside the window, short and long (read in pieces).
  std::u16string S;
  EXPECT_TRUE(T->GetText(3 + Window + 1000, 26, S));
  EXPECT_EQ(S, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_TRUE(T->GetText(3 + Window + 1000, 2600, S));
  EXPECT_EQ(S.size(), 2600u);
  EXPECT_EQ(S.substr(2574), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  // A count beyond the end gives the rest of the text, without allocating the count.
  EXPECT_TRUE(T->GetText(3 + Window + 4990, INT32_MAX, S));
  EXPECT_EQ(S, u"aaaaaaaaaa");
  std::string U8;
  EXPECT_TRUE(T->GetTextUTF8(3 + Window + 1000, 3, U8));
  EXPECT_EQ(U8, "ABC");
  EXPECT_TRUE(T->GetTextUTF8(3 + Window + 4990, 11, U8));  // as much as the stream holds
  EXPECT_EQ(U8, "aaaaaaaaaa");
  // Skipping refills the window; the position stays.
  EXPECT_EQ(T->GetPosition(), 3);
  EXPECT_TRUE(T->SkipTo(TCharSet::Of(";")));
  EXPECT_EQ(T->GetPosition(), 3 + Window + 100);

  // UTF-16 across the window's end, in both orders.
  for (const bool BigEndian : {false, true}) {
    const std::u16string Units = std::u16string(Window / 2 + 700, u'x') + u";z";
    const TRef<TTextScanner> W = ScannerOf(HexBytes(BigEndian ? "FE FF" : "FF FE") + UTF16(Units, BigEndian));
    EXPECT_TRUE(W->SkipTo(TCharSet::Of(";")));
    EXPECT_EQ(W->GetPosition(), 2 + 2 * static_cast<int64_t>(Window / 2 + 700));
    EXPECT_TRUE(W->GetText(W->GetPosition(), 4, S));
    EXPECT_EQ(S, u";z");
    std::string Z;
    EXPECT_TRUE(W->GetTextUTF8(W->GetPosition() + 2, 2, Z));
    EXPECT_EQ(Z, "z");
  }
}

TEST(TextScanner, AnOddByteAtTheEndOfUTF16EndsTheScan) {
  const TRef<TTextScanner> W = ScannerOf(HexBytes("FF FE 20 00 20 00 41"));
  EXPECT_FALSE(W->SkipWhile(Blanks));
  EXPECT_EQ(W->GetPosition(), 6);
  EXPECT_EQ(W->CurrentChar(), 0);
  EXPECT_FALSE(W->SkipTo(TCharSet::Of("A")));
  EXPECT_EQ(W->GetPosition(), 6);
}

TEST(TextScanner, OwningTheStream) {
  TRef<TMemoryStream> S = MemoryStreamOf("text");
  {
    TRef<TTextScanner> Borrowing = CreateTextScanner(S.Get(), false);
    TRef<TTextScanner> Owning = CreateTextScanner(ShareRef(S.Get()).Detach(), true);
    EXPECT_EQ(S->RefCount(), 2);
  }
  EXPECT_EQ(S->RefCount(), 1);
}

TEST(TextScanner, AStreamThatFailsReadsAsEnded) {
  // From the first byte on: no mark can be read, and there is no text.
  const TRef<TTextScanner> T = FailingScannerOf(HexBytes("EF BB BF") + "abc", 0);
  EXPECT_EQ(T->ClassName(), u"TAnsiScanner");
  EXPECT_TRUE(T->AtEnd());
  EXPECT_EQ(T->CurrentChar(), 0);
  EXPECT_FALSE(T->SkipTo(TCharSet::Of("c")));
  std::u16string S = u"old";
  EXPECT_TRUE(T->GetText(0, 3, S));
  EXPECT_EQ(S, u"");

  // Past the first window: the scan ends where reading failed; ranges give what arrived.
  const int32_t Window = TBufferedScanner::BufferSize;
  const int64_t FailFrom = 3 + Window + 50;
  const TRef<TTextScanner> U = FailingScannerOf(HexBytes("EF BB BF") + std::string(Window + 100, 'a') + ";", FailFrom);
  EXPECT_FALSE(U->SkipTo(TCharSet::Of(";")));
  EXPECT_TRUE(U->AtEnd());
  EXPECT_FALSE(U->Failed());
  EXPECT_TRUE(U->GetText(FailFrom - 10, 20, S));
  EXPECT_EQ(S, u"aaaaaaaaaa");
  std::string U8;
  EXPECT_FALSE(U->GetTextUTF8(FailFrom - 10, 20, U8));  // fewer bytes than the stream holds
  EXPECT_EQ(U8, "aaaaaaaaaa");
}
