#include "imaging/loaders/SysMusIcoLoader.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/CaseMapping.h"
#include "foundation/PathText.h"
#include "foundation/ResourceStream.h"
#include "foundation/StringList.h"
#include "imaging/DirectBitmap.h"
#include "imaging/ImageLoaders.h"
#include "imaging/VectorText.h"

namespace {

constexpr int32_t IconSide = 256;
// The picture of music notes built into the program (a PNG of IconSide x IconSide).
constexpr char16_t NoteResource[] = u"MUSICNOTE";
constexpr char NoteMissing[] = "The audio-file icon is a PNG: link SysPngLoader into the program";
// The extension's text: grey, 50 pixels high, its bottom 21 pixels above the icon's bottom.
constexpr uint32_t TextColor = 0xFF626262;
constexpr uint32_t TextBackColor = 0x00626262;
constexpr float TextHeight = 50;
constexpr int32_t TextBottomMargin = 21;
constexpr float TextFontSize = 72;

// The picture and the stores, one slot per extension. The stores hold no reference from
// here: a store empties its slot when it goes.
struct TMusIconCache {
  std::mutex Lock;
  TRef<TImage> Note;
  std::unordered_map<std::u16string, int32_t> Slots;  // upper-case extension with its dot
  std::vector<TMusIcoStore*> Stores;                  // by slot; nil when emptied
};

// Lives as long as the process: stores may go after any other object.
TMusIconCache& Cache() {
  static TMusIconCache& C = *new TMusIconCache;
  return C;
}

TImage* AssignedNote(TImage* Note) {
  VYK_ASSERT(Note != nullptr, NoteMissing);
  return Note;
}

// The extension's text rendered 50 pixels high; nil while no text producer is installed or
// when the text has no height.
TRef<TImage> MakeExtensionText(const std::u16string& Text) {
  if (!CreateVectorText || !MeasureVectorText || !CreateTextProducer) return nullptr;
  TRef<TStringList> Lines = MakeRef<TStringList>();
  Lines->Add(Text);
  TFontParams Font;
  Font.Name = u"Arial";
  Font.Size = TextFontSize;
  Font.Style = TFontParams::Bold;
  TRef<TVectorText> VectorText = CreateVectorText(Font, *Lines);
  TRef<TTextProducer> Producer = CreateTextProducer();
  if (!VectorText || !Producer) return nullptr;
  TVectorText* Measured = VectorText.Get();
  Producer->SetVectorText(VectorText.Detach(), true);
  const TFloatPoint Size = MeasureVectorText(Measured, 1, 0);
  if (!(Size.Y > 0)) return nullptr;
  return Producer->CreateBitmap(TextColor, TextBackColor, TextHeight / Size.Y);
}

// Blends Text over Icon, centred across and its bottom TextBottomMargin pixels above the
// icon's bottom; a position left of or above the icon counts as 0, and what lies outside is
// cut off.
void BlendText(TDirectBitmap& Icon, TBitmap& Text) {
  const int32_t X0 = std::max((Icon.Width() - Text.Width()) / 2, 0);
  const int32_t Y0 = std::max(Icon.Height() - Text.Height() - TextBottomMargin, 0);
  const int32_t W = std::min(Text.Width(), Icon.Width() - X0);
  const int32_t H = std::min(Text.Height(), Icon.Height() - Y0);
  if (W <= 0 || H <= 0) return;
  std::vector<TFColorA> Row(static_cast<size_t>(W));
  for (int32_t Y = 0; Y < H; ++Y) {
    Text.GetPixels32(Row, 0, 0, Y, W);
    TFColorA* Target = Icon.Rows32()[static_cast<size_t>(Y0 + Y)].data() + X0;
    for (int32_t X = 0; X < W; ++X) {
      const TFColorA& S = Row[static_cast<size_t>(X)];
      BlendARGBOnto(Target[X], MakeARGB(S.R, S.G, S.B, S.A));
    }
  }
}

}  // namespace

TMusIcoStore::TMusIcoStore(std::u16string FileName, TImage* Note, const TLevelHookFactory& LevelHookFactory)
    : TSysBitmapStore(std::move(FileName), {IconSide, IconSide}, PixelFormatA8R8G8B8, LevelHookFactory),
      FNote(ShareRef(AssignedNote(Note))) {}

void TMusIcoStore::Dispose() {
  {
    TMusIconCache& C = Cache();
    std::lock_guard<std::mutex> Guard(C.Lock);
    if (FSlot >= 0) {
      VYK_ASSERT(C.Stores[static_cast<size_t>(FSlot)] == this, "TMusIcoStore.Dispose - Wrong Slot");
      C.Stores[static_cast<size_t>(FSlot)] = nullptr;
      FSlot = -1;
    }
  }
  FComposed = nullptr;
  FNote = nullptr;
  TSysBitmapStore::Dispose();
}

std::u16string TMusIcoStore::ExtensionText() const {
  std::u16string Ext = ExtractExt(FParams.FileName);
  if (!Ext.empty()) Ext.erase(0, 1);
  return StrUpper(Ext);
}

TRef<TSysBitmap> TMusIcoStore::Compose() {
  TBitmap* Note = AssignedNote(FNote.Get())->Store()->GetLevelBitmap(0, PixelFormatA8R8G8B8, nullptr);
  TRef<TDirectBitmap> Icon = MakeRef<TDirectBitmap>(Note->Width(), Note->Height(), PixelFormatA8R8G8B8);
  Icon->AssignFrom(*Note);
  if (TRef<TImage> Text = MakeExtensionText(ExtensionText()))
    BlendText(*Icon, *Text->Store()->GetLevelBitmap(0, PixelFormatA8R8G8B8, nullptr));
  return TRef<TSysBitmap>(new TSysDirectWrapper(Icon.Detach(), true));
}

void TMusIcoStore::GetSourceLevel(TMipLevel& Result, int32_t Level) {
  if (Level != 0) return;
  if (!FComposed) FComposed = Compose();
  Result = {FComposed, false, 0};
}

TRef<TBitmapStore> MusIconLoader(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                                 const TLevelHookFactory& LevelHookFactory) {
  const std::u16string Key = StrUpper(ExtractExt(FileName));
  if (Key.empty()) return nullptr;
  TRef<TMusIcoStore> Store;
  {
    TMusIconCache& C = Cache();
    std::lock_guard<std::mutex> Guard(C.Lock);
    if (!C.Note)
      if (TRef<TResourceStream> Png = LoadResourceStream(NoteResource)) C.Note = LoadImage(Png.Get(), u".png");
    AssignedNote(C.Note.Get());

    auto [It, Added] = C.Slots.emplace(Key, static_cast<int32_t>(C.Stores.size()));
    if (Added) C.Stores.push_back(nullptr);
    const auto Slot = static_cast<size_t>(It->second);
    TMusIcoStore*& Held = C.Stores[Slot];
    // A store whose last reference went is on its way out: it gives its slot up.
    if (Held && RefAddRefIfAlive(Held) > 0) {
      Store = TRef<TMusIcoStore>(Held);
    } else {
      if (Held) Held->FSlot = -1;
      Store = MakeRef<TMusIcoStore>(FileName, C.Note.Get(), LevelHookFactory);
      Store->FSlot = static_cast<int32_t>(Slot);
      Held = Store.Get();
    }
  }
  if (OwnsStream) RefRelease(Stream);
  return Store;
}

void MusIconClearCache() {
  TRef<TImage> Note;
  TMusIconCache& C = Cache();
  std::lock_guard<std::mutex> Guard(C.Lock);
  for (TMusIcoStore* Store : C.Stores)
    if (Store) Store->FSlot = -1;
  C.Stores.clear();
  C.Slots.clear();
  Note = std::move(C.Note);
}

void InitializeSysMusIcoLoader() {
  RegisterImageLoader(MusIconLoader, {u"mp3", u"wma", u"ogg", u"wav", u"m4a", u"flac"});
}
