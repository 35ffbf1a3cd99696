/*
 * Makes cursors at run time from files, resources and images, and turns cursor ids into the
 * handles the window backend shows. Both factories end in MakeCursor and store the handle in one
 * table, whose position gives the id; CursorHandle reads it back, and SetCursorId applies it. A
 * name that gave a cursor is remembered and keeps its id. FinalizePlatformMouseCursor empties the
 * table and must run while the window backend still exists, or the handles are dropped
 * undestroyed.
 */
#include "appframe/PlatformMouseCursor.h"

#include <cstring>
#include <vector>

#include "appframe/MouseCursor.h"
#include "appframe/wnd/WndMessages.h"
#include "foundation/Assert.h"
#include "foundation/ByteString.h"
#include "foundation/Exceptions.h"
#include "foundation/FileStream.h"
#include "foundation/IntHashList.h"
#include "foundation/Log.h"
#include "foundation/ResourceStream.h"
#include "imaging/Image.h"
#include "imaging/PixelFormat.h"
#include "imaging/loaders/IcoFile.h"

namespace {
namespace platformcursor {

// The largest cursor made (the largest entry a cursor file can name).
constexpr int32_t MaxCursorSide = 256;
// The size asked of cursor files (the entry nearest it is taken, unscaled).
constexpr int32_t CursorFileSide = 32;
// The hit-test code of a window's client area, given with wmSetCursor.
constexpr intptr_t HitClient = 1;

// One cursor made at run time.
struct TIconItem {
  TCursorHandle Cursor = 0;
  bool Owned = false;
};

// The table of cursors made at run time; its capacity starts at 16 and doubles.
struct TCursorTable {
  std::vector<TIconItem> Items;
  int32_t Count = 0;
  TIntHashList Names;  // UTF-8 name -> id

  int32_t Add(TCursorHandle Cursor, bool Owned) {
    // Items.size() is the capacity and Count the part in use. The first cursor gets id 1000; the
    // seventeenth finds 16 slots full, grows the table to 32 and gets 1016.
    if (Count >= static_cast<int32_t>(Items.size())) {
      const size_t Capacity = Items.empty() ? 16 : Items.size() * 2;
      VYK_ASSERT(Capacity > static_cast<size_t>(Count), "PlatformMouseCursor: the cursor table cannot grow");
      Items.resize(Capacity);
    }
    Items[static_cast<size_t>(Count)] = {Cursor, Owned};
    return crCustomFirst + Count++;
  }
};

// The hooks found at start-up, put back at shutdown.
TCursorFromNameFunc SavedFromName = nullptr;
TCursorFromImageFunc SavedFromImage = nullptr;

TCursorTable& Table() {
  static TCursorTable T;
  return T;
}

// Indexed by cursor id, so the order must follow crArrow to crWait: crHand is 4 and finds Hand in
// the fifth place.
constexpr TSystemCursor SystemShapes[] = {
    TSystemCursor::Arrow,    TSystemCursor::SizeWE,   TSystemCursor::SizeNS,  TSystemCursor::IBeam,
    TSystemCursor::Hand,     TSystemCursor::Cross,    TSystemCursor::SizeNESW, TSystemCursor::SizeNWSE,
    TSystemCursor::SizeAll,  TSystemCursor::Wait,
};

// A cursor of the image's first level with the hotspot; 0 when the backend refuses it.
TCursorHandle MakeCursor(TImage* Image, TPoint Hotspot) {
  if (!Image || !WndAPI()) return 0;
  TBitmap* B = Image->Store()->GetLevelBitmap(0, PixelFormatA8R8G8B8, nullptr);
  if (!B || B->Width() <= 0 || B->Height() <= 0) return 0;
  if (B->Width() > MaxCursorSide || B->Height() > MaxCursorSide) {
    GetLog()->Log(u"Cursor image too large: " + std::u16string(u"a side above 256 pixels"));
    return 0;
  }
  const int32_t W = B->Width(), H = B->Height();
  std::vector<TFColorA> Row(static_cast<size_t>(W));
  std::vector<uint32_t> Pixels(static_cast<size_t>(W) * H);
  for (int32_t Y = 0; Y < H; ++Y) {
    // Goes row by row so the result has no gaps: row Y starts at Y * W. The copy takes four bytes
    // a pixel, so TFColorA must keep that size.
    B->GetPixels32(Row, 0, 0, Y, W);
    std::memcpy(&Pixels[static_cast<size_t>(Y) * W], Row.data(), static_cast<size_t>(W) * 4);
  }
  return WndAPI()->CreateColorCursor(Pixels.data(), W, H, Hotspot.X, Hotspot.Y);
}

// The cursor of a cursor file in Stream: the entry the icon reader chooses for 32 x 32
// (unscaled), its hotspot from the entry (an icon file's image gets its centre).
TCursorHandle CursorFromFile(TStream* Stream, const std::u16string& Name) {
  TRef<TIcoFile> File = MakeRef<TIcoFile>(Stream, false, Name);
  int32_t Chosen = -1;
  TRef<TImage> Image = File->GetImage(CursorFileSide, CursorFileSide, false, &Chosen);
  if (!Image || Chosen < 0) return 0;
  const TIconDirEntry& E = File->Entries()[static_cast<size_t>(Chosen)];
  const TPoint Size = Image->Params().Size;
  // In a cursor file's directory entry, these two fields hold the hotspot's X and Y. A 32 x 32
  // icon gets 16, 16 instead.
  const TPoint Hotspot = File->IsCursor() ? TPoint{E.Planes, E.BitCount} : TPoint{Size.X / 2, Size.Y / 2};
  return MakeCursor(Image.Get(), Hotspot);
}

int32_t PlatformCursorFromName(const std::u16string& Name) {
  TCursorTable& T = Table();
  const TByteString Key = TByteString::FromUnicode(Name);
  // Ids start at 1000, so 0 can mean not found. Failures are not remembered, and a later call
  // tries the name again.
  if (const int32_t Id = T.Names.GetValue(Key, 0)) return Id;
  TCursorHandle Cursor = 0;
  try {
    if (Name.size() > 1 && Name[0] == u'@') {
      if (TRef<TResourceStream> S = LoadResourceStream(Name.substr(1))) Cursor = CursorFromFile(S.Get(), Name);
    } else if (TRef<TFileStream> S = OpenFileRead(Name)) {
      Cursor = CursorFromFile(S.Get(), Name);
    }
  } catch (...) {
    GetLog()->Log(u"Cursor \"" + Name + u"\" cannot be read: " + ExceptionText(std::current_exception()));
    Cursor = 0;
  }
  if (!Cursor) {
    GetLog()->Log(u"No cursor from \"" + Name + u"\"");
    return 0;
  }
  const int32_t Id = T.Add(Cursor, true);
  T.Names.SetValue(Key, Id);
  return Id;
}

int32_t PlatformCursorFromImage(TImage* Image, TPoint Hotspot) {
  const TCursorHandle Cursor = MakeCursor(Image, Hotspot);
  return Cursor ? Table().Add(Cursor, true) : 0;
}

}  // namespace platformcursor
}  // namespace

TCursorHandle CursorHandle(int32_t Id) {
  using namespace platformcursor;
  if (Id == crNone || !WndAPI()) return 0;
  const TCursorTable& T = Table();
  // With three cursors made, 1002 finds the third; 1003 fails this test and gets the arrow below.
  if (Id >= crCustomFirst && Id - crCustomFirst < T.Count) return T.Items[static_cast<size_t>(Id - crCustomFirst)].Cursor;
  const TSystemCursor Shape = Id >= 0 && Id <= crWait ? SystemShapes[Id] : TSystemCursor::Arrow;
  return WndAPI()->SystemCursor(Shape);
}

bool SetCursorId(int32_t Id) {
  TWndAPI* Api = WndAPI();
  if (!Api) return false;
  const TCursorHandle Cursor = CursorHandle(Id);
  if (Cursor == Api->GetCursor()) return true;
  // A zero handle is wanted only for crNone; for another id it means no cursor was found, and the
  // present one stays.
  if (Cursor == 0 && Id != crNone) return false;
  return Api->SetCursor(Cursor) != 0;
}

void RefreshCursorUnderPointer() {
  using namespace platformcursor;
  TWndAPI* Api = WndAPI();
  if (!Api) return;
  TPoint Pos;
  // Sent as if the pointer had moved inside the window, so the window can choose its cursor again
  // without waiting for the mouse.
  if (const TWindowHandle W = Api->WindowUnderPointer(Pos)) Api->SendMessage(W, wmSetCursor, W, HitClient);
}

void InitializePlatformMouseCursor() {
  using namespace platformcursor;
  // A second call would save this module's own functions, and the shutdown would then put those
  // back.
  if (CursorFromNameHook == PlatformCursorFromName) return;
  SavedFromName = CursorFromNameHook;
  SavedFromImage = CursorFromImageHook;
  CursorFromNameHook = platformcursor::PlatformCursorFromName;
  CursorFromImageHook = platformcursor::PlatformCursorFromImage;
}

void FinalizePlatformMouseCursor() {
  using namespace platformcursor;
  TCursorTable& T = Table();
  if (TWndAPI* Api = WndAPI())
    for (int32_t I = 0; I < T.Count; ++I)
      if (T.Items[static_cast<size_t>(I)].Owned) Api->DestroyCursor(T.Items[static_cast<size_t>(I)].Cursor);
  T.Items.clear();
  T.Count = 0;
  // Names go with the table: a remembered id would otherwise point past the end of the emptied
  // one.
  T.Names.Clear();
  // A name hook that someone else has replaced since means both hooks are left as they are.
  if (CursorFromNameHook == PlatformCursorFromName) {
    CursorFromNameHook = SavedFromName;
    CursorFromImageHook = SavedFromImage;
  }
}
