/*
 * Shows a large bitmap in 3D by cutting it into tiles, each a texture from a pool of fixed-size
 * ones. A multi-texture asks the texture manager for the best fitting pool, takes a tile there and
 * repeats this until the bitmap is covered; tiles are filled when prepared for drawing and go back
 * to their pool on release. Multi-textures and tiles hold the lock of their manager by counted
 * reference, so either side can go first: the manager clears their back pointers under that lock,
 * and they test the pointer under it.
 */
#include "device3d/TextureTiles.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "device3d/Screen3D.h"
#include "device3d/VertexBuffer.h"
#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/Tick.h"
#include "imaging/Colors.h"
#include "imaging/FrameworkServices.h"
#include "imaging/TileBitmap.h"

const char16_t* const TexManDisposedDuringAllocText = u"!!!!!!!!!! TTextureManager6 Dispose due AllocTiles";
const char16_t* const TexManRemovedDuringAllocText = u"!!!!!!!!!! fTexMan removed due AllocTiles";
void (*AllocTilePickedHook)(TMultiTexture6* Texture) = nullptr;

namespace {
namespace texturetiles_impl {

// Frames a released tile waits in the pool before it is reused.
constexpr int32_t TileReuseAge = 0;

// The order decides ties only: PickTileManager keeps the earlier of two equal matches, so 100 by
// 100 goes to 256 by 128 and not to 128 by 256.
constexpr int32_t TileSizes[9][2] = {{512, 512}, {512, 256}, {256, 512}, {256, 256}, {256, 128},
                                     {128, 256}, {256, 64},  {64, 256},  {64, 64}};

}  // namespace texturetiles_impl
}  // namespace

// ---- TTextureManager6 ----

TTextureManager6::TTextureManager6(T3DScreen* Screen) : Lock(new TCriticalSection), Screen(Screen) {
  VYK_ASSERT(Screen != nullptr, "TTextureManager6.Create: no screen");
  for (const auto& S : texturetiles_impl::TileSizes) AddTileManager(S[0], S[1]);
}

void TTextureManager6::AddTileManager(int32_t Width, int32_t Height) {
  VYK_ASSERT(TileManagerCount < 16, "TTextureManager6: too many tile managers");
  TileManagers[TileManagerCount++] = TRef<TTileManager>(new TTileManager(this, Width, Height));
}

// Prefers the pool that covers the most of the requested area, then the one that wastes the least.
// For 102 by 52, a 64 by 64 tile covers too little, 256 by 128 wastes 27464 pixels and 256 by 64
// only 11080, so the last is taken. A zero width or height covers nothing and gives null.
TTileManager* TTextureManager6::PickTileManager(int32_t Width, int32_t Height) const {
  TTileManager* Best = nullptr;
  int64_t BestCovered = 0, BestWaste = 0;
  for (int32_t I = 0; I < TileManagerCount; ++I) {
    TTileManager* M = TileManagers[I].Get();
    if (!M) continue;
    const int64_t Covered = static_cast<int64_t>(std::min(Width, M->TileWidth)) * std::min(Height, M->TileHeight);
    const int64_t Waste = static_cast<int64_t>(M->TileWidth) * M->TileHeight - Covered;
    if (!Best || Covered > BestCovered || (Covered == BestCovered && Waste < BestWaste)) {
      Best = M;
      BestCovered = Covered;
      BestWaste = Waste;
    }
  }
  return Best && BestCovered > 0 ? Best : nullptr;
}

void TTextureManager6::Dispose() {
  if (AllocCount.load() > 0) DebugOut(TexManDisposedDuringAllocText);
  std::vector<TMultiTexture6*> List;
  TRef<TTileManager> Managers[16];
  {
    TEnterGuard<TCriticalSection> G(*Lock);
    // Running allocations and later disposals of multi-textures test this pointer. The tile
    // managers are moved out as well, so that their own disposal, which takes their locks and
    // frees tiles, runs after this lock is released.
    for (TMultiTexture6* M : MultiTextures) M->fTexMan = nullptr;
    List.swap(MultiTextures);
    for (int32_t I = 0; I < TileManagerCount; ++I) {
      TileManagers[I]->TexMan = nullptr;
      Managers[I] = std::move(TileManagers[I]);
    }
    TileManagerCount = 0;
  }
  // A tile manager that a running allocation still holds goes when that allocation lets go.
  for (auto& M : Managers) M = nullptr;
  Lock = nullptr;
  TRefObject::Dispose();
}

// ---- TTileManager ----

TTileManager::TTileManager(TTextureManager6* TexMan, int32_t Width, int32_t Height)
    : Lock(new TCriticalSection), TexMan(TexMan), Screen(TexMan ? TexMan->Screen : nullptr), TileWidth(Width),
      TileHeight(Height) {
  VYK_ASSERT(TexMan != nullptr, "TTileManager.Create: no texture manager");
}

// Takes the newest free tile that has waited long enough; with an age of 0 that is the last one
// released, even in the same frame. A reused tile never leaves AllTiles. Null means that the
// texture manager is gone.
TTextureTile* TTileManager::AllocTile(int32_t Width, int32_t Height) {
  TTextureTile* Tile = nullptr;
  {
    TEnterGuard<TCriticalSection> G(*Lock);
    if (!TexMan.load()) return nullptr;
    const int32_t Frame = Screen ? Screen->FrameCount.load(std::memory_order_relaxed) : 0;
    for (size_t I = FreeTiles.size(); I-- > 0;)
      if (Frame - FreeTiles[I]->ReleaseFrame >= texturetiles_impl::TileReuseAge) {
        Tile = FreeTiles[I];
        FreeTiles.erase(FreeTiles.begin() + static_cast<std::ptrdiff_t>(I));
        break;
      }
  }
  if (!Tile) {
    // Made outside the lock: creating a texture object may take the screen's locks.
    Tile = new TTextureTile(this, {TileWidth, TileHeight});
    TEnterGuard<TCriticalSection> G(*Lock);
    if (!TexMan.load()) {
      // The texture manager went meanwhile: nothing may be made for it any more.
      Tile->Manager = nullptr;
      Tile->Free();
      return nullptr;
    }
    AllTiles.push_back(Tile);
  }
  // A larger request is cut to the tile's size; AllocTileRect covers the rest with further tiles.
  Tile->UsedWidth = std::min(Width, TileWidth);
  Tile->UsedHeight = std::min(Height, TileHeight);
  return Tile;
}

// TTextureTile::Release calls this with the same lock already held, so the critical section has to
// allow nested entry by one thread.
void TTileManager::ReleaseTile(TTextureTile* Tile) {
  if (!Tile) return;
  TEnterGuard<TCriticalSection> G(*Lock);
  Tile->ReleaseFrame = Screen ? Screen->FrameCount.load(std::memory_order_relaxed) : 0;
  FreeTiles.push_back(Tile);
}

void TTileManager::Dispose() {
  std::vector<TTextureTile*> All, Free;
  TRef<TCriticalSection> L = Lock;
  {
    TEnterGuard<TCriticalSection> G(*L);
    // TTextureTile::Release tests Manager under this same lock. A released tile is therefore
    // either in the free list already and freed below, or finds Manager null and frees itself.
    for (TTextureTile* T : AllTiles) T->Manager = nullptr;
    All.swap(AllTiles);
    Free.swap(FreeTiles);
  }
  Lock = nullptr;
  // Tiles still in use are freed by their owner's release.
  for (TTextureTile* T : Free) T->Free();
  TRefObject::Dispose();
}

// ---- TTextureTile ----

TTextureTile::TTextureTile(TTileManager* Manager, const TPoint& Size)
    : TCustomTexture(Manager->Screen), Manager(Manager), ManagerLock(Manager->Lock) {
  SetSize(Size);
}

// NeedsFill makes the next owner load its own pixels into the reused texture. Free has to wait
// until the guard is gone, because disposing the tile drops its reference to the lock.
void TTextureTile::Release() {
  bool FreeSelf = false;
  {
    TRef<TCriticalSection> L = ManagerLock;
    TEnterGuard<TCriticalSection> G(*L);
    Owner = nullptr;
    if (Manager) {
      Resident = false;
      NeedsFill = true;
      Manager->ReleaseTile(this);
    } else {
      FreeSelf = true;
    }
  }
  if (FreeSelf) Free();
}

void TTextureTile::FillLevel(TBitmap& Bitmap) {
  if (!LoadCallBack(nullptr)) return;
  TMultiTexture6* O = Owner;
  auto& Level = static_cast<TSysBitmap&>(Bitmap);
  // SrcX and SrcY can be -1, as a tile starts one pixel before its block. At the left edge of the
  // source, column 0 of the tile then has no source pixel and gets a copy of column 1 below. An
  // early return leaves NeedsFill set, so the fill is tried again.
  if (O && O->Source) Level.CopyFrom({0, 0, UsedWidth, UsedHeight}, *O->Source, {SrcX, SrcY}, 0);
  if (!LoadCallBack(nullptr)) return;
  if (O && O->Source) {
    // The part of the block that lies inside the source; the rest repeats its edges.
    int32_t X = 0, Y = 0, W = UsedWidth, H = UsedHeight, X2 = SrcX, Y2 = SrcY;
    if (ClipCopyRects(X, Y, W, H, X2, Y2, {Level.Width(), Level.Height()},
                      {O->Source->Width(), O->Source->Height()}))
      ExtendBitmapEdges(Level, {X, Y, X + W, Y + H});
  }
  NeedsFill = false;
  Resident = false;
}

// AllocTiles sets CreatingOnly to get the device texture made without loading pixels.
void TTextureTile::UpdateTexture() {
  if (!CreatingOnly) TCustomTexture::UpdateTexture();
}

void TTextureTile::Prepare() {
  if (GetTexture() && NeedsFill) {
    Uploaded = false;
    GetTexture();
  }
  // A tile that has been drawn counts as resident and skips this. The pause is taken once per tile
  // on the calling thread, and UpdateTiles holds the multi-texture's Lock meanwhile.
  if (!Resident) {
    TCustomTexture::Prepare();
    SleepMs(1);
    Resident = true;
    LoadCallBack(nullptr);
  }
}

// Owner must not be null; both draw methods test it before they call this.
uint32_t TTextureTile::VertexColor() const {
  const TMultiTexture6* O = Owner;
  if (O->UseColor) return MakeARGB(O->Color.R, O->Color.G, O->Color.B, Opacity);
  return (static_cast<uint32_t>(Opacity) << 24) | 0xFFFFFFu;
}

// Part is in pixels of this tile and gives both the texture coordinates and, through Basis, the
// position.
void TTextureTile::Draw(const T3DBasis& Basis, const TFloatPoint& Anchor, const TFloatRect& Part) {
  if (Opacity == 0 || !Owner || !Screen || !Screen->IsReady()) return;
  TVertexBuffer* VB = Screen->QuadBuffer.Get();
  if (!VB) return;
  TCustomTexture* Self[1] = {this};
  VB->SetTextures(Self, 1);
  auto Corner = [&](float X, float Y) {
    const float DX = X - Anchor.X, DY = Y - Anchor.Y;
    return T3DPoint{Basis.Origin.X + Basis.AxisX.X * DX + Basis.AxisY.X * DY,
                    Basis.Origin.Y + Basis.AxisX.Y * DX + Basis.AxisY.Y * DY,
                    Basis.Origin.Z + Basis.AxisX.Z * DX + Basis.AxisY.Z * DY};
  };
  VB->ColorModulate = Owner->UseColor ? 1 : 0;
  PointFiltering = Owner->PointSampling;
  const uint32_t C = VertexColor();
  const TFloatPoint LB{Part.Left, Part.Bottom}, LT{Part.Left, Part.Top}, RB{Part.Right, Part.Bottom},
      RT{Part.Right, Part.Top};
  VB->AddTriangle(Corner(LB.X, LB.Y), Corner(LT.X, LT.Y), Corner(RB.X, RB.Y), {&LB, 1}, {&LT, 1}, {&RB, 1}, C, C, C,
                  1);
  VB->AddTriangle(Corner(RB.X, RB.Y), Corner(LT.X, LT.Y), Corner(RT.X, RT.Y), {&RB, 1}, {&LT, 1}, {&RT, 1}, C, C, C,
                  1);
  VB->Flush();
  VB->ColorModulate = 0;
  Resident = true;
}

void TTextureTile::DrawAntialiased(const T3DBasis& Basis, const TFloatPoint& Anchor, const T3DPoint& Camera,
                                   const TFloatRect& Part, uint8_t Flags) {
  if (Opacity == 0 || !Owner || !Screen || !Screen->IsReady()) return;
  TAntialiasQuad Quad;
  Screen->PrepareAntialiasedQuad(Quad, Basis, Anchor, Camera, Part, Flags);
  // Keeps the coordinates off the outermost pixels. The clamp needs a used size of at least 2,
  // which AllocTileRect ensures by asking for its block plus 2.
  for (TFloatPoint& T : Quad.TexCoords) {
    T.X = std::clamp(T.X, 1.0f, static_cast<float>(UsedWidth - 1));
    T.Y = std::clamp(T.Y, 1.0f, static_cast<float>(UsedHeight - 1));
  }
  PointFiltering = Owner->PointSampling;
  const uint32_t C = VertexColor();
  TCustomTexture* Self[1] = {this};
  Screen->DrawAntialiasedQuad(Self, 1, Quad, C, C, C, C, Flags);
  Resident = true;
}

void TTextureTile::Dispose() {
  TCustomTexture::Dispose();
  ManagerLock = nullptr;
}

// ---- TMultiTexture6 ----

TMultiTexture6::TMultiTexture6(TTextureManager6* TexMan) : fTexMan(TexMan), Lock(new TCriticalSection) {
  VYK_ASSERT(TexMan != nullptr, "TMultiTexture6.Create: no texture manager");
  TexManLock = TexMan->Lock;
  TEnterGuard<TCriticalSection> G(*TexManLock);
  Index = static_cast<int32_t>(TexMan->MultiTextures.size());
  TexMan->MultiTextures.push_back(this);
}

// The old tiles hold pixels of the old source, so they are released here; new ones are made at the
// next PrepareTiles or UpdateTiles.
void TMultiTexture6::SetBitmap(TSysBitmap* Bitmap, bool AOwnsBitmap, const TRect& Rect, int32_t Columns, int32_t Rows,
                               bool APremultiplied, bool SpriteGrid) {
  VYK_ASSERT(Bitmap != nullptr, "TMultiTexture6.SetBitmap: no bitmap");
  VYK_ASSERT(Rect.Right > Rect.Left && Rect.Bottom > Rect.Top, "TMultiTexture6.SetBitmap: empty rectangle");
  VYK_ASSERT(Rect.Left >= 0 && Rect.Top >= 0 && Rect.Right <= Bitmap->Width() && Rect.Bottom <= Bitmap->Height(),
             "TMultiTexture6.SetBitmap: rectangle outside the bitmap");
  TEnterGuard<TCriticalSection> G(*Lock);
  Source = nullptr;
  ReleaseTiles();
  OwnsBitmap = AOwnsBitmap;
  SrcRect = Rect;
  Premultiplied = APremultiplied;
  if (SpriteGrid)
    Source = TRef<TBitmap>(new TTileBitmap(Bitmap, Columns, Rows, AOwnsBitmap));
  else
    Source = TRef<TBitmap>(new TCropBitmap(Rect, Bitmap, AOwnsBitmap));
}

// AllocCount stays raised for the whole run so that the texture manager's Dispose can report that
// it came in between. TexManLock is let go before Lock is taken because AllocTileRect needs
// TexManLock while Lock is held; the opposite order here could deadlock.
void TMultiTexture6::AllocTiles() {
  {
    TEnterGuard<TCriticalSection> G(*TexManLock);
    TTextureManager6* M = fTexMan.load();
    if (!M) return;
    ++M->AllocCount;
  }
  {
    TEnterGuard<TCriticalSection> G(*Lock);
    if (Tiles.empty() && Source) {
      AllocTileRect(0, 0, Source->Width(), Source->Height());
      // Device textures now, pixels at first use.
      for (TTextureTile* T : Tiles) {
        T->CreatingOnly = true;
        T->GetTexture();
        T->CreatingOnly = false;
        // The texture exists but is still empty; this makes a later GetTexture load the pixels.
        T->Uploaded = false;
      }
    }
  }
  TEnterGuard<TCriticalSection> G(*TexManLock);
  if (TTextureManager6* M = fTexMan.load())
    --M->AllocCount;
  else
    DebugOut(TexManRemovedDuringAllocText);
}

// Puts one tile at the top left, covers what remains to its right by recursion, then goes on
// below. Each request is 2 larger, for a border of one pixel on every side. A 600 by 400 source
// asks for 602 by 402 and gets a 512 by 512 tile that holds 510 by 400; the remaining 90 by 400
// asks for 92 by 402 and gets 256 by 512. An early return keeps the tiles made so far.
void TMultiTexture6::AllocTileRect(int32_t X, int32_t Y, int32_t W, int32_t H) {
  while (H > 0) {
    // The pool is held by a counted reference until its tile is made: the texture manager
    // may be disposed on another thread meanwhile.
    TRef<TTileManager> Pool;
    {
      TEnterGuard<TCriticalSection> G(*TexManLock);
      TTextureManager6* M = fTexMan.load();
      if (!M) return;
      TTileManager* P = M->PickTileManager(W + 2, H + 2);
      if (!P || !P->TexMan.load()) return;
      Pool = ShareRef(P);
    }
    if (AllocTilePickedHook) AllocTilePickedHook(this);
    TTextureTile* Tile = Pool->AllocTile(W + 2, H + 2);
    if (!Tile) return;
    Tile->SetMipMaps(MipMaps);
    Tile->SetPremultiplied(Premultiplied);
    Tile->Owner = this;
    Tile->SrcX = X - 1;
    Tile->SrcY = Y - 1;
    Tiles.push_back(Tile);
    const int32_t CW = Tile->UsedWidth - 2, CH = Tile->UsedHeight - 2;
    if (CW < W) AllocTileRect(X + CW, Y, W - CW, CH);
    Y += CH;
    H -= CH;
  }
}

// Runs the full Prepare on every tile, where PrepareTiles only refills those that need it.
void TMultiTexture6::UpdateTiles() {
  TEnterGuard<TCriticalSection> G(*Lock);
  if (Tiles.empty()) AllocTiles();
  for (TTextureTile* T : Tiles) {
    T->SetMipMaps(MipMaps);
    T->SetPremultiplied(Premultiplied);
    T->Prepare();
  }
}

void TMultiTexture6::PrepareTiles() {
  TEnterGuard<TCriticalSection> G(*Lock);
  if (Tiles.empty()) AllocTiles();
  for (TTextureTile* T : Tiles) {
    T->SetMipMaps(MipMaps);
    T->LODBias = LODBias;
    T->SetPremultiplied(Premultiplied);
    if (T->NeedsFill) {
      T->Uploaded = false;
      T->GetTexture();
    }
  }
}

// Each tile draws the part of Rect inside its border, so neighbours meet without overlap. For a
// source 600 pixels wide, the first tile has SrcX -1 and draws from 1 to 511, which is source 0 to
// 510; the next has SrcX 509, and its 1 is source 510.
void TMultiTexture6::Draw(const T3DBasis& Basis, const TFloatPoint& Anchor, const T3DPoint& Camera,
                          const TFloatRect& Rect) {
  if (Opacity == 0) return;
  TEnterGuard<TCriticalSection> G(*Lock);
  PrepareTiles();
  const bool Antialias = EdgeAntialias && !PointSampling;
  for (TTextureTile* T : Tiles) {
    T->Opacity = static_cast<uint8_t>(std::clamp(Opacity, 0, 255));
    const float DX = static_cast<float>(T->SrcX), DY = static_cast<float>(T->SrcY);
    const TFloatRect Local{Rect.Left - DX, Rect.Top - DY, Rect.Right - DX, Rect.Bottom - DY};
    const float UW = static_cast<float>(T->UsedWidth - 1), UH = static_cast<float>(T->UsedHeight - 1);
    const TFloatRect Part{std::max(Local.Left, 1.0f), std::max(Local.Top, 1.0f), std::min(Local.Right, UW),
                          std::min(Local.Bottom, UH)};
    if (Part.Right <= Part.Left || Part.Bottom <= Part.Top) continue;
    // Only the outer edges of Rect may fade; at a seam the strip would lie over the neighbouring
    // tile. In the example above, the first tile gets the left bit but not the right one, as
    // Local.Right is 601 and UW is 511.
    uint8_t Flags = 0;
    if (Antialias) {
      if (Local.Left >= 1) Flags |= 1;
      if (Local.Top >= 1) Flags |= 2;
      if (Local.Right <= UW) Flags |= 4;
      if (Local.Bottom <= UH) Flags |= 8;
    }
    // The anchor shifts with the rectangle, so the same Basis fits every tile.
    const TFloatPoint LocalAnchor{Anchor.X - DX, Anchor.Y - DY};
    T->EdgeFlags = Flags;
    if (Flags)
      T->DrawAntialiased(Basis, LocalAnchor, Camera, Part, Flags);
    else
      T->Draw(Basis, LocalAnchor, Part);
  }
}

void TMultiTexture6::Draw2D(const TFloatPoint& Origin, const TFloatPoint& Anchor, const T3DPoint& Camera,
                            const TFloatPoint& AxisX, const TFloatPoint& AxisY) {
  T3DBasis B{};
  B.Origin = {Origin.X, Origin.Y, 0};
  B.AxisX = {AxisX.X, AxisX.Y, 0};
  B.AxisY = {AxisY.X, AxisY.Y, 0};
  // The sign follows the turn of the axes: (1, 0) with (0, 1) gives 1, and mirroring AxisX to (-1,
  // 0) gives -1.
  B.AxisZ = {0, 0, AxisX.X * AxisY.Y - AxisX.Y * AxisY.X};
  Draw(B, Anchor, Camera,
       {static_cast<float>(SrcRect.Left), static_cast<float>(SrcRect.Top), static_cast<float>(SrcRect.Right),
        static_cast<float>(SrcRect.Bottom)});
}

void TMultiTexture6::ReleaseTiles() {
  TEnterGuard<TCriticalSection> G(*Lock);
  std::vector<TTextureTile*> Old;
  Old.swap(Tiles);
  for (TTextureTile* T : Old) T->Release();
}

void TMultiTexture6::Dispose() {
  ReleaseTiles();
  Source = nullptr;
  {
    TEnterGuard<TCriticalSection> G(*TexManLock);
    if (TTextureManager6* M = fTexMan.load()) {
      auto& L = M->MultiTextures;
      VYK_ASSERT(Index >= 0 && Index < static_cast<int32_t>(L.size()) && L[static_cast<size_t>(Index)] == this,
                 "TMultiTexture6.Dispose: not found in the texture manager's list");
      // The last entry takes over the free place and its Index follows: removing entry 0 of 3
      // moves entry 2 there. If this is the last entry, it is copied onto itself and then dropped.
      L[static_cast<size_t>(Index)] = L.back();
      L[static_cast<size_t>(Index)]->Index = Index;
      L.pop_back();
    }
  }
  TexManLock = nullptr;
  Lock = nullptr;
  TRefObject::Dispose();
}

// ---- ExtendBitmapEdges ----

void ExtendBitmapEdges(TSysBitmap& Bitmap, const TRect& R) {
  VYK_ASSERT(Bitmap.GetBytesPerPixel() == 4, "ExtendBitmapEdges: the bitmap must have 4 bytes per pixel");
  const int32_t W = Bitmap.Width(), H = Bitmap.Height();
  if (H <= 0 || W <= 0) return;
  float Fraction = 0;
  const float Step = 1.0f / static_cast<float>(H);
  // One step is reported per row; a false answer ends the work and leaves the remaining edges as
  // they were.
  auto Go = [&] {
    const bool Ok = Bitmap.Progress(Fraction);
    Fraction += Step;
    return Ok;
  };
  auto Px = [&](int32_t X, int32_t Y) { return reinterpret_cast<uint32_t*>(Bitmap.ScanLine(Y)) + X; };
  // Only a rectangle with pixels inside the bitmap has edges to repeat.
  const int32_t Left = std::max(R.Left, 0), Right = std::min(R.Right, W);
  const int32_t Top = std::max(R.Top, 0), Bottom = std::min(R.Bottom, H);
  if (Left >= Right || Top >= Bottom) return;
  // For an 8 by 8 bitmap and R from (1, 1) to (5, 4), column 0 copies column 1 and columns 5 to 7
  // copy column 4, in rows 1 to 3.
  if (Left > 0)
    for (int32_t Y = Top; Y < Bottom; ++Y) {
      if (!Go()) return;
      std::fill(Px(0, Y), Px(Left, Y), *Px(Left, Y));
    }
  if (Right < W)
    for (int32_t Y = Top; Y < Bottom; ++Y) {
      if (!Go()) return;
      std::fill(Px(Right, Y), Px(W, Y), *Px(Right - 1, Y));
    }
  // Whole rows are copied, including the columns just filled, which is how the corners get their
  // pixels; the sides must therefore come first. In the example, row 0 copies row 1 and rows 4 to
  // 7 copy row 3.
  if (Top > 0)
    for (int32_t Y = 0; Y < Top; ++Y) {
      if (!Go()) return;
      std::memcpy(Px(0, Y), Px(0, Top), static_cast<size_t>(W) * 4);
    }
  if (Bottom < H)
    for (int32_t Y = Bottom; Y < H; ++Y) {
      if (!Go()) return;
      std::memcpy(Px(0, Y), Px(0, Bottom - 1), static_cast<size_t>(W) * 4);
    }
}
