// Any bytes as a tree-document file and as the escaped one-line form. Besides crashes, leaks
// and undefined behaviour it checks that a loaded document is written in a stable form (the
// saved text reads back to the same text, also through the escaped form and a clone) and
// that every key is found again, the last of its duplicates first.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "foundation/TextSaver.h"

namespace {

TRef<TMemoryStream> StreamOf(const uint8_t* Data, size_t Size) {
  auto S = MakeRef<TMemoryStream>();
  if (Size > 0) S->WriteBuf(Data, static_cast<int32_t>(Size) - 1, static_cast<int32_t>(Size));
  S->SetPosition(0);
  return S;
}

// The file form: byte-order mark, then the text.
std::string Saved(TTextWriter* Writer) {
  auto Saver = MakeRef<TBytesTextSaver>();
  Saver->WriteBOM();
  Saver->Write(Writer);
  Saver->Finish();
  return std::string(Saver->Buffer().begin(), Saver->Buffer().end());
}

void Check(bool Ok) {
  if (!Ok) std::abort();
}

void CheckLookups(const TIniList* L) {
  for (int32_t I = 0; I < L->Count(); ++I) {
    const TIniItem* C = L->Item(I);
    Check(C->Parent() == L && C->Index() == I);
    if (!C->Key().IsEmpty()) {
      const TIniItem* Found = TIniList::FindChildOfClassBytes(L, C->Key(), 0, INT32_MAX, TIniItem::icItem);
      Check(Found && Found->Index() >= I && Found->Key().CompareTextWith(C->Key()) == 0);
      // Keys that are valid text are found by their UTF-16 form too.
      const std::u16string Wide = C->Key().ToUnicode();
      if (C->IsKeyItem() && TByteString::FromUnicode(Wide).EqualsRange(C->Key()))
        Check(TIniList::FindItem(L, Wide) != nullptr);
    }
    if (C->IsClass(TIniItem::icList)) CheckLookups(static_cast<const TIniList*>(C));
  }
}

void CheckDocument(TIniFile* Ini) {
  // Lines read are written the same before and after each was asked for as an item.
  const std::string Text = Saved(Ini);
  CheckLookups(Ini);
  Check(Saved(Ini) == Text);
  auto Again = MakeRef<TIniFile>();
  Check(Again->LoadFromStream(StreamOf(reinterpret_cast<const uint8_t*>(Text.data()), Text.size()).Get()));
  Check(Saved(Again.Get()) == Text);

  TByteString Escaped;
  Check(Ini->SaveToEscaped(Escaped));
  Check(Again->LoadFromEscaped(Escaped));
  Check(Saved(Again.Get()) == Text);

  TRef<TIniItem> Copy = Ini->Clone();
  Check(Saved(Copy.Get()) == Text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  auto Ini = MakeRef<TIniFile>();
  if (Ini->LoadFromStream(StreamOf(Data, Size).Get())) CheckDocument(Ini.Get());
  else Check(Ini->Count() == 0);

  if (Ini->LoadFromEscaped(TByteString::FromBuffer(Data, static_cast<int32_t>(Size)))) CheckDocument(Ini.Get());
  else Check(Ini->Count() == 0);

  // The same bytes loaded into a nested object block.
  auto Obj = MakeRef<TIniObject>();
  if (Obj->LoadFromStream(StreamOf(Data, Size).Get())) CheckLookups(Obj.Get());
  return 0;
}
