/*
 * Drives file streams through opening, positioning, resizing, copying and failing, mostly on real
 * files in a temporary folder. Two helpers supply the data: WriteText puts a string at the current
 * position, and MemoryOf makes a patterned source for copies. The constructor and OpenFile report
 * failure by throwing, while OpenFileRead, ReadFile and ReadFileBytes answer with an empty or
 * false result. For short writes the installed file API is swapped for one test.
 */
#include "foundation/FileStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/FileError.h"
#include "foundation/MemoryStream.h"
#include "FileFixture.h"

namespace {

using FileStreamTest = FileLayerTest;

// WriteBuf takes the last valid index of the buffer before the count, hence size - 1: 5 for
// "abcdef".
void WriteText(TStream* S, const std::string& Text) {
  ASSERT_EQ(S->WriteBuf(Text.data(), static_cast<int32_t>(Text.size()) - 1, static_cast<int32_t>(Text.size())),
            static_cast<int32_t>(Text.size()));
}

TRef<TMemoryStream> MemoryOf(size_t Size) {
  auto M = MakeRef<TMemoryStream>();
  std::vector<uint8_t> Bytes(Size);
  // The I / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, byte 256 is 1
  // and byte 1048576 is 81. A block copied twice or to the wrong place therefore shows up.
  for (size_t I = 0; I < Size; ++I) Bytes[I] = static_cast<uint8_t>(I * 7 + I / 251);
  M->WriteBuf(Bytes.data(), static_cast<int32_t>(Size) - 1, static_cast<int32_t>(Size));
  M->SetPosition(0);
  return M;
}

// A file API whose writes report success after at most 10 bytes.
class TShortWriteAPI : public TFileAPI {
 public:
  bool WriteHandle(THandle Handle, const void* Buffer, int32_t Count, int32_t& Done) override {
    return TFileAPI::WriteHandle(Handle, Buffer, std::min(Count, 10), Done);
  }
};

}  // namespace

TEST_F(FileStreamTest, RewriteWithoutCreateAnewKeepsTheRest) {
  {
    TRef<TFileStream> F = OpenFileWrite(Path("a.bin"), true);
    WriteText(F.Get(), "abcdef");
  }
  TRef<TFileStream> F = OpenFileWrite(Path("a.bin"), false);
  EXPECT_EQ(F->GetPosition(), 0);
  WriteText(F.Get(), "XY");
  F->Close();
  EXPECT_EQ(TTempDir::Read(Dir.File("a.bin")), "XYcdef");
  // With CreateAnew the old content goes.
  WriteFile(Path("a.bin"), true)->WriteByte('z');
  EXPECT_EQ(TTempDir::Read(Dir.File("a.bin")), "z");
}

TEST_F(FileStreamTest, ABufferWhoseLastIndexIsMaxInt32) {
  TRef<TFileStream> F = OpenFileWrite(Path("m.bin"), true);
  // The room in the buffer is last index - offset + 1, which here is one more than an int32 can
  // hold.
  EXPECT_EQ(F->Write("wxyz", INT32_MAX, 0, 4), 4);
  F->SetPosition(0);
  char Buf[4] = {};
  EXPECT_EQ(F->Read(Buf, INT32_MAX, 0, 4), 4);
  EXPECT_EQ(std::string(Buf, 4), "wxyz");
}

TEST_F(FileStreamTest, PositionsAtAndBeyondTheEnd) {
  TRef<TFileStream> F = OpenFileWrite(Path("b.bin"), true);
  WriteText(F.Get(), "0123456789");
  char Buf[4];
  EXPECT_EQ(F->Read(Buf, 3, 0, 4), 0);  // at the end
  F->SetPosition(20);
  EXPECT_EQ(F->GetPosition(), 20);
  EXPECT_EQ(F->Read(Buf, 3, 0, 4), 0);  // beyond it
  F->WriteByte('!');                   // extends the file from there
  EXPECT_EQ(F->GetSize(), 21);
  F->SetSize(5);  // the position stays beyond the new end
  EXPECT_EQ(F->GetPosition(), 21);
  EXPECT_EQ(F->GetSize(), 5);
  F->SetPosition(1);
  // Last index 3 and offset 1 leave room for 3 bytes, although 10 are asked for.
  EXPECT_EQ(F->Read(Buf, 3, 1, 10), 3);  // never more than the buffer holds
  EXPECT_EQ(std::string(Buf + 1, 3), "123");
  F->Clear();
  EXPECT_EQ(F->GetSize(), 0);
  EXPECT_EQ(F->GetPosition(), 0);
}

TEST_F(FileStreamTest, MissingFiles) {
  const std::u16string Name = Path("missing.bin");
  try {
    TFileStream S(Name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    FAIL() << "opened a missing file";
  } catch (const EFileOpenError& E) {
    EXPECT_EQ(E.Message(), Name);
    EXPECT_EQ(E.OSCode, 0);
  }
  EXPECT_FALSE(OpenFileRead(Name));
  EXPECT_FALSE(ReadFile(Name));
  // POSIX can open a folder for reading, so the layer has to refuse it itself.
  EXPECT_FALSE(OpenFileRead(Root()));  // a folder is no file
  std::vector<uint8_t> Bytes;
  EXPECT_FALSE(ReadFileBytes(Name, Bytes));
}

TEST_F(FileStreamTest, ClosedStream) {
  auto S = MakeRef<TFileStream>();
  EXPECT_THROW(S->GetPosition(), EFileSeekError);
  EXPECT_THROW(S->GetSize(), EFileError);
  EXPECT_EQ(S->CopyFrom(MemoryOf(10).Get(), 10), 0);
  // A failed open leaves a stream closed that was open before.
  S->OpenFile(Path("c.bin"), GENERIC_WRITE, 0, CREATE_ALWAYS);
  EXPECT_TRUE(S->IsOpen());
  EXPECT_EQ(S->FileName(), Path("c.bin"));
  // The parent folder does not exist. The stream gives up its earlier file even though the new one
  // fails, so its name is empty afterwards.
  EXPECT_THROW(S->OpenFile(Path("missing/c.bin"), GENERIC_READ, 0, OPEN_EXISTING), EFileOpenError);
  EXPECT_FALSE(S->IsOpen());
  EXPECT_EQ(S->FileName(), u"");
}

TEST_F(FileStreamTest, SaveStreamToFileWritesEveryByte) {
  Dir.Write("d.bin", std::string(5000000, 'x'));
  // Above 1 MiB the copy takes bigger steps; the old, longer content must go.
  TRef<TMemoryStream> M = MemoryOf(3 * 1048576 + 7);
  // The whole stream is saved whatever its position, and the position is put back. The source has
  // 3145735 bytes against the old file's 5000000, so a tail left over would break the size check.
  M->SetPosition(100);
  EXPECT_TRUE(SaveStreamToFile(M.Get(), Path("d.bin")));
  EXPECT_EQ(M->GetPosition(), 100);
  std::vector<uint8_t> Bytes;
  ASSERT_TRUE(ReadFileBytes(Path("d.bin"), Bytes));
  ASSERT_EQ(Bytes.size(), static_cast<size_t>(M->GetSize()));
  EXPECT_TRUE(std::equal(Bytes.begin(), Bytes.end(), M->Memory()));
}

TEST_F(FileStreamTest, ShortWriteNeverReportsSuccess) {
  TFileAPIOverride Short(MakeRef<TShortWriteAPI>());
  TRef<TMemoryStream> M = MemoryOf(100);
  EXPECT_THROW(SaveStreamToFile(M.Get(), Path("e.bin")), EStreamWriteError);
  // Declared after Short, so it is destroyed first, while the short-writing API is still
  // installed.
  TRef<TFileStream> F = OpenFileWrite(Path("f.bin"), true);
  // The failed save may have left the position anywhere; the copy needs all 100 bytes ahead of it.
  M->SetPosition(0);
  EXPECT_THROW(F->CopyFrom(M.Get(), 100), EStreamWriteError);
}
