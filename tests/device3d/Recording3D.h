/*
 * Replaces the GPU with objects that answer at once and append what they are asked to public
 * fields, which a test reads back after driving the screen. NewRecEngine makes the engine, the
 * engine makes a renderer for a device, and that renderer makes the textures, vertex lists and
 * operators used in its draws. Most answers are fixed; a few fields let a test change them or run
 * code in the middle of a call. The static pointers and the recorded texture, target and operator
 * pointers hold no reference, so they are valid only while something else keeps those objects
 * alive.
 */
#pragma once
// A recording 3D engine for the screen tests: its renderer keeps every call, transform,
// clear, target and draw (with a copy of the vertices), its textures record their sampler
// settings and the bitmaps their levels were filled with.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "device3d/DrawDevice.h"
#include "device3d/DrawOperator.h"
#include "device3d/Engine3D.h"
#include "device3d/Renderer3D.h"
#include "device3d/Texture3D.h"
#include "device3d/VertexList3D.h"
#include "imaging/DirectBitmap.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmap.h"

namespace recording3d {

class TRecTexture;

// A level or a target of a given size; locks hand out fresh bitmaps and keep the unlocked ones.
class TRecSurface : public T3DSurface {
 public:
  explicit TRecSurface(TPoint Size) : Size(Size) {}
  bool ReadPixels(TBitmap*) override { return false; }
  TPoint GetSize() override { return Size; }
  TPixelFormat* GetPixelFormat() override { return PixelFormatA8R8G8B8; }
  // The bitmap has the size of the locked rectangle, not of the level: {10, 20, 74, 52} gives 64 x
  // 32. Each lock starts from a new bitmap, so pixels written under an earlier lock do not show up
  // in it.
  TRef<TBitmap> LockRect(const TRect& R, uint8_t) override {
    Locks.push_back(R);
    auto* D = new TDirectBitmap(R.Right - R.Left, R.Bottom - R.Top, PixelFormatA8R8G8B8);
    return TRef<TBitmap>(new TSysDirectWrapper(D, true));
  }
  // The bitmap is stored before the caller's reference is cleared; the other way round a null
  // would be recorded. Unlocked[I] belongs to Locks[I] as long as locks are released in the order
  // they were taken.
  bool UnlockRect(TRef<TBitmap>& Bitmap) override {
    Unlocked.push_back(Bitmap);
    Bitmap = nullptr;
    return true;
  }

  TPoint Size;
  std::vector<TRect> Locks;
  std::vector<TRef<TBitmap>> Unlocked;
};

class TRecTexture : public T3DTexture {
 public:
  // Each level halves the one before and stops at 1 per side: 128 x 64 gives 64 x 32 at level 1,
  // and 1 x 1 at level 7, where 64 >> 7 would be 0.
  TRecTexture(uint8_t Kind, TPoint Size, int32_t Levels) : T3DTexture(Kind) {
    for (int32_t L = 0; L < Levels; ++L)
      Surfaces.push_back(TRef<TRecSurface>(new TRecSurface({std::max(Size.X >> L, 1), std::max(Size.Y >> L, 1)})));
  }
  // The range check uses the surfaces that exist, not LevelCountAnswer, so a texture told to claim
  // more levels returns null for the extra ones.
  T3DSurface* GetSurface(int32_t Level) override {
    return Level >= 0 && Level < static_cast<int32_t>(Surfaces.size()) ? Surfaces[Level].Get() : nullptr;
  }
  void Validate() override { ++Validates; }
  // A LevelCountAnswer of 0 means the true number of surfaces; any other value replaces it.
  int32_t GetLevelCount() override { return LevelCountAnswer ? LevelCountAnswer : static_cast<int32_t>(Surfaces.size()); }
  void SetAddressMode(uint8_t U, uint8_t V) override { AddressU = U, AddressV = V; }
  void GetAddressMode(uint8_t& U, uint8_t& V) override { U = AddressU, V = AddressV; }
  void SetFiltering(uint8_t F) override { Filter = F; }
  void GetFiltering(uint8_t& F) override { F = Filter; }
  void SetAnisotropic(uint8_t V) override { Anisotropic = V; }
  void SetLODBias(float B) override { LODBias = B; }

  std::vector<TRef<TRecSurface>> Surfaces;
  int32_t LevelCountAnswer = 0;
  int32_t Validates = 0;
  // Filter and Anisotropic start at 9 and LODBias at -1, so a setter called with 0 leaves a
  // visible change.
  uint8_t AddressU = 0, AddressV = 0, Filter = 9, Anisotropic = 9;
  float LODBias = -1;
};

class TRecVertexList : public T3DVertexList {
 public:
  bool SetPrimitives(int32_t, int32_t Count, uint8_t) override {
    Triangles = Count;
    return true;
  }
  // First indexes into V, and First + Count must not pass its end: First 4 and Count 2 keep V[4]
  // and V[5]. The call replaces the whole list, and the unnamed offset is ignored.
  bool SetVertices(int32_t, std::span<const TVertexParams> V, int32_t First, int32_t Count) override {
    Vertices.assign(V.begin() + First, V.begin() + First + Count);
    return true;
  }
  int32_t Triangles = 0;
  std::vector<TVertexParams> Vertices;
  int32_t Capacity = 0;
};

// The vertices are copied because a vertex list can be refilled for a later draw. Textures and Op
// are plain pointers, to be followed only while their owners live.
struct TRecDraw {
  std::vector<T3DTexture*> Textures;
  int32_t Count;
  std::vector<TVertexParams> Vertices;
  TDrawOperator* Op;
};

struct TRecClear {
  TRect R;
  uint32_t Color;
  float Z;
  uint8_t Flags;
};

class TRecRenderer : public T3DRenderer {
 public:
  // The base surface takes its size from the device's bounds at this moment, and Resize leaves it
  // alone: made at 800 x 600, it keeps that size after the device shrinks to 640 x 480. A null
  // device gives 0 x 0.
  explicit TRecRenderer(TDrawDevice* D) : T3DRenderer(D) {
    const TRect B = D ? D->Bounds() : TRect{0, 0, 0, 0};
    Base = TRef<TRecSurface>(new TRecSurface({B.Right - B.Left, B.Bottom - B.Top}));
    Current = Base.Get();
  }
  void Resize() override { Calls.push_back("Resize"); }
  bool BeginScene() override {
    Calls.push_back("BeginScene");
    return true;
  }
  bool EndScene() override {
    Calls.push_back("EndScene");
    return true;
  }
  // The hook runs after the call is recorded and before the return, so time it adds counts as time
  // spent presenting.
  bool Present(std::span<const TRect>, std::span<const TRect>, int32_t) override {
    Calls.push_back("Present");
    if (OnPresent) OnPresent();
    return true;
  }
  // Keeps the first rectangle alone, so Rects must not be empty.
  bool Clear(std::span<const TRect> Rects, int32_t, uint32_t Color, float Z, uint8_t Flags) override {
    Clears.push_back({Rects[0], Color, Z, Flags});
    return true;
  }
  bool ReservedQuery() override { return true; }
  // Null selects the base surface. Targets records the null itself, which lets a test tell a
  // return to the default from an explicit choice of the base.
  bool SetRenderTarget(T3DSurface* S, bool) override {
    Current = S ? S : Base.Get();
    Targets.push_back(S);
    return true;
  }
  bool SetRenderTargets(std::span<T3DSurface* const> S, int32_t Count) override {
    Current = S[0];
    MultiTargets.push_back(Count);
    return true;
  }
  T3DSurface* GetRenderTarget() override { return Current; }
  bool GetBackBuffer(T3DSurface*& S) override {
    S = Base.Get();
    return true;
  }
  bool SetViewport(const TRect& R, float, float) override {
    Viewports.push_back(R);
    return true;
  }
  // The cast is unchecked: List must be non-null and come from this renderer's CreateVertexList.
  bool DrawPrimitives(std::span<T3DTexture* const> Textures, int32_t Count, T3DVertexList* List,
                      TDrawOperator* Op) override {
    auto* L = static_cast<TRecVertexList*>(List);
    Draws.push_back({{Textures.begin(), Textures.end()}, Count, L->Vertices, Op});
    return true;
  }
  bool SetTexture(int32_t, T3DTexture*) override { return true; }
  // Levels follow the allocated size, not the requested one. With mipmaps, 128 x 64 halves seven
  // times to reach 1 and so gets 8 levels; without them there is one.
  TRef<T3DTexture> CreateTexture(uint8_t Kind, const TPoint&, const TPoint& Alloc, bool MipMaps) override {
    int32_t Levels = 1;
    if (MipMaps)
      for (int32_t S = std::max(Alloc.X, Alloc.Y); S > 1; S >>= 1) ++Levels;
    auto* T = new TRecTexture(Kind, Alloc, Levels);
    // NextLevelCount is not reset here, so it applies to each later texture until the test sets it
    // back to 0.
    T->LevelCountAnswer = NextLevelCount;
    Textures.push_back(T);
    return TRef<T3DTexture>(T);
  }
  TRef<T3DTexture> CreateVolumeTexture(int32_t, int32_t, int32_t) override { return nullptr; }
  TRef<T3DVertexList> CreateVertexList(int32_t Capacity, uint8_t, int32_t) override {
    auto* L = new TRecVertexList;
    L->Capacity = Capacity;
    ++VertexLists;
    return TRef<T3DVertexList>(L);
  }
  bool CopyRects(T3DSurface*, T3DSurface*, std::span<const TRect>, std::span<const TRect>, int32_t) override {
    return true;
  }
  // Kind indexes the three matrices and must be 0, 1 or 2. A later call of the same kind
  // overwrites the matrix, while TransformKinds keeps the order of all calls.
  bool SetTransform(uint8_t Kind, const T3DMatrix& M) override {
    TransformKinds.push_back(Kind);
    Matrices[Kind] = M;
    return true;
  }
  bool SetCullNone(bool) override { return true; }
  TFloatPoint GetPixelOffset() override { return {0, 0}; }
  // The operator counts as prepared at once and carries its code text unchanged, so tests
  // recognise a shader by that text.
  TRef<TDrawOperator> CreateDrawOperator(const TByteString& Code, uint8_t Blend, int32_t Params) override {
    auto* Op = new TDrawOperator(Blend, Code, Params);
    Op->Prepared = true;
    ++Operators;
    return TRef<TDrawOperator>(Op);
  }
  bool SetDrawOperator(TDrawOperator*) override { return true; }
  bool SetOperatorParam(int32_t, std::span<const float>) override { return true; }

  // The name must match exactly. Resize, BeginScene, EndScene and Present are the four names
  // recorded; any other gives 0.
  int32_t Count(const std::string& Call) const {
    int32_t N = 0;
    for (const auto& C : Calls) N += C == Call;
    return N;
  }

  TRef<TRecSurface> Base;
  T3DSurface* Current;
  std::vector<std::string> Calls;
  std::vector<TRecClear> Clears;
  std::vector<T3DSurface*> Targets;
  std::vector<int32_t> MultiTargets;
  std::vector<TRect> Viewports;
  std::vector<TRecDraw> Draws;
  std::vector<T3DTexture*> Textures;
  std::vector<uint8_t> TransformKinds;
  T3DMatrix Matrices[3]{};
  int32_t VertexLists = 0;
  int32_t Operators = 0;
  int32_t NextLevelCount = 0;
  // Runs inside Present (a test's clock moving while presenting).
  void (*OnPresent)() = nullptr;
};

// The engine: renderers it made (last one in Last), monitor 0 of 1920 x 1080.
class TRecEngine : public T3DEngine {
 public:
  TRef<TRendererDevice> CreateOffscreenDevice(uint32_t, uint32_t) override { return nullptr; }
  int32_t MonitorFromRect(const TRect&) override { return 0; }
  uint32_t GetAdapterValue(const std::u16string&, int32_t) override { return 0; }
  std::u16string GetAdapterText(const std::u16string&, int32_t) override { return {}; }
  bool GetMonitorInfo(T3DMonitorInfo& Info, int32_t) override {
    Info = {{0, 0, 1920, 1080}, 60, 32};
    return true;
  }
  TRef<T3DRenderer> CreateRenderer(TDrawDevice* Device, const T3DMonitorRef&) override {
    ++Renderers;
    auto* R = new TRecRenderer(Device);
    Last = R;
    return TRef<T3DRenderer>(R);
  }
  uint8_t GetApiKind(int32_t) override { return 1; }
  bool CanUseShaders(int32_t) override { return true; }

  static inline TRecEngine* Instance = nullptr;
  // Grows with each renderer made and is not lowered when one goes, so a test expecting an exact
  // number needs it to start at 0.
  static inline int32_t Renderers = 0;
  static inline TRecRenderer* Last = nullptr;
};

inline TRef<T3DEngine> NewRecEngine() {
  auto* E = new TRecEngine;
  TRecEngine::Instance = E;
  return TRef<T3DEngine>(E);
}

}  // namespace recording3d
