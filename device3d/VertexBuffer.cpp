/*
 * Gathers textured, coloured triangles in a CPU array and draws them with one renderer call.
 * SetTextures starts a batch and sizes the array; AddTriangle scales the texture coordinates and
 * stores the triangle through PutTriangle and PutTexCoords; Flush loads the vertex list, sets up
 * the device textures, picks a shader and draws. TriangleCount is the shared write position, and
 * Limit, at most Capacity, says when the batch is full. Flush forgets the textures, so SetTextures
 * must come before the next triangle.
 */
#include "device3d/VertexBuffer.h"

#include "device3d/CustomTexture.h"
#include "device3d/Screen3D.h"
#include "device3d/Shader3D.h"
#include "foundation/Assert.h"

// Pending triangles are dropped undrawn. Capacity survives, so the next SetTextures makes a vertex
// list of the same size.
void TVertexBuffer::ReleaseDeviceResource() {
  VertexList = nullptr;
  Textures.clear();
  Vertices.clear();
  TextureCount = 0;
  Limit = 0;
  TriangleCount = 0;
}

void TVertexBuffer::Reserve(int32_t N, int32_t Extra) {
  Flush();
  // A list that is large enough is reused: after reserving 1024, reserving 100 keeps it, but the
  // batch is then full at 100 triangles.
  if (VertexList && Capacity >= N) {
    Limit = N;
    return;
  }
  VertexList = nullptr;
  Capacity = N;
  Limit = N;
  T3DScreen* S = Screen;
  // Without a usable renderer VertexList stays null; PutTriangle then stores nothing and the next
  // SetTextures tries again.
  if (S && S->Renderer && S->Renderer->RendererState != 1) {
    VertexList = S->Renderer->CreateVertexList(3 * N, 1, Extra);
    if (VertexList) VertexList->OnLost = MakeMethod<&TVertexBuffer::LostList>(this);
  }
}

void TVertexBuffer::SetTextures(std::span<TCustomTexture* const> NewTextures, int32_t Count) {
  if (!VertexList)
    Reserve(Capacity != 0 ? Capacity : 1024, Count);
  else
    Flush();
  // Both paths above went through Flush, which cleared the array, so these are fresh vertices. The
  // size follows Capacity, not Limit: 1024 triangles need 3072.
  Vertices.resize(static_cast<std::size_t>(3) * static_cast<std::size_t>(Capacity));
  VYK_ASSERT(Count >= 0 && static_cast<std::size_t>(Count) <= NewTextures.size(),
             "TVertexBuffer.SetTextures: more textures than given");
  Textures.assign(NewTextures.begin(), NewTextures.begin() + Count);
  TextureCount = Count;
}

void TVertexBuffer::AddTriangle(const T3DPoint& P1, const T3DPoint& P2, const T3DPoint& P3,
                                std::span<const TFloatPoint> UV1, std::span<const TFloatPoint> UV2,
                                std::span<const TFloatPoint> UV3, uint32_t C1, uint32_t C2, uint32_t C3,
                                int32_t Count) {
  if (!Screen || !Screen->IsReady()) return;
  VYK_ASSERT(Count >= 0 && static_cast<std::size_t>(Count) <= UV1.size() &&
                 static_cast<std::size_t>(Count) <= UV2.size() && static_cast<std::size_t>(Count) <= UV3.size(),
             "TVertexBuffer.AddTriangle: more coordinate sets than given");
  VYK_ASSERT(Count <= 7, "TVertexBuffer.AddTriangle: more than 7 coordinate sets");
  VYK_ASSERT(Count <= TextureCount, "TVertexBuffer.AddTriangle: more coordinate sets than textures");
  TVertexParams V[3]{};
  // With no coordinate sets, the X and Y of each position go in unscaled as set 0.
  if (Count == 0) {
    V[0].Tex[0] = {P1.X, P1.Y};
    V[1].Tex[0] = {P2.X, P2.Y};
    V[2].Tex[0] = {P3.X, P3.Y};
  }
  for (int32_t I = 0; I < Count; ++I) {
    const TCustomTexture* T = Textures[static_cast<std::size_t>(I)];
    const std::size_t J = static_cast<std::size_t>(I);
    T->SetTexCoord(V[0], UV1[J].X, UV1[J].Y, I);
    T->SetTexCoord(V[1], UV2[J].X, UV2[J].Y, I);
    T->SetTexCoord(V[2], UV3[J].X, UV3[J].Y, I);
  }
  PutTriangle(P1, P2, P3, V[0].Tex[0], V[1].Tex[0], V[2].Tex[0], C1, C2, C3);
  if (!VertexList || TriangleCount == 0) return;
  // PutTriangle has already counted this triangle. Each further set steps the count back so that
  // PutTexCoords writes to the same three vertices and counts it again; this also lets the last
  // triangle of a full batch pass the limit check.
  for (int32_t I = 1; I < Count; ++I) {
    --TriangleCount;
    PutTexCoords(V[0].Tex[I], V[1].Tex[I], V[2].Tex[I], I);
  }
}

void TVertexBuffer::PutTriangle(const T3DPoint& P1, const T3DPoint& P2, const T3DPoint& P3, const TTexCoord& T1,
                                const TTexCoord& T2, const TTexCoord& T3, uint32_t C1, uint32_t C2, uint32_t C3) {
  if (!VertexList) return;
  if (TriangleCount >= Limit) {
    VYK_ASSERT(TextureCount <= 1, "TVertexBuffer.PutTriangle: a batch of several textures overflows");
    // Flush clears Textures, so the batch restarts from a copy. With a limit of 100, the 101st
    // triangle draws the first 100 and becomes triangle 0 of the new batch.
    std::vector<TCustomTexture*> Copy = Textures;
    const int32_t Count = TextureCount;
    Flush();
    SetTextures(Copy, Count);
    if (!VertexList || Limit <= 0) return;
  }
  const std::size_t B = static_cast<std::size_t>(3) * static_cast<std::size_t>(TriangleCount);
  if (Vertices.size() < B + 3) return;  // no batch was started
  const T3DPoint* P[3] = {&P1, &P2, &P3};
  const TTexCoord* T[3] = {&T1, &T2, &T3};
  const uint32_t C[3] = {C1, C2, C3};
  for (std::size_t I = 0; I < 3; ++I) {
    TVertexParams& V = Vertices[B + I];
    V.X = P[I]->X;
    V.Y = P[I]->Y;
    V.Z = P[I]->Z;
    V.Tex[0] = *T[I];
    V.Color = C[I];
  }
  ++TriangleCount;
}

void TVertexBuffer::PutTexCoords(const TTexCoord& T1, const TTexCoord& T2, const TTexCoord& T3, int32_t I) {
  VYK_ASSERT(TriangleCount < Limit, "TVertexBuffer.PutTexCoords: the batch is full");
  const std::size_t B = static_cast<std::size_t>(3) * static_cast<std::size_t>(TriangleCount);
  Vertices[B].Tex[I] = T1;
  Vertices[B + 1].Tex[I] = T2;
  Vertices[B + 2].Tex[I] = T3;
  ++TriangleCount;
}

void TVertexBuffer::Flush() {
  // The batch is emptied however the draw ends: a texture that failed to make its contents
  // (and throws here) may be gone before the next batch, which must not draw with it.
  struct TEmptyAfter {
    TVertexBuffer& Buffer;
    ~TEmptyAfter() {
      Buffer.Textures.clear();
      Buffer.Vertices.clear();
      Buffer.TextureCount = 0;
      Buffer.TriangleCount = 0;
    }
  } EmptyAfter{*this};
  T3DScreen* S = Screen;
  if (VertexList && S && S->IsReady() && TriangleCount > 0) {
    VertexList->SetVertices(0, Vertices, 0, 3 * TriangleCount);
    VertexList->SetPrimitives(0, TriangleCount, pkTriangleList);
    std::vector<T3DTexture*>& Device = FDeviceTextures;
    Device.clear();
    bool AnyPremultiplied = false;
    for (int32_t I = 0; I < TextureCount; ++I) {
      TCustomTexture* T = Textures[static_cast<std::size_t>(I)];
      T3DTexture* D = T ? T->GetTexture() : nullptr;
      if (D) {
        AnyPremultiplied = AnyPremultiplied || D->Premultiplied;
        D->SetAddressMode(amClamp, amClamp);
        D->SetFiltering(T->PointFiltering ? tfPoint : tfLinear);
        D->SetAnisotropic(T->MipMaps ? 1 : 0);
        D->SetLODBias(static_cast<float>(T->LODBias));
      }
      Device.push_back(D);
    }
    // The first match wins: two textures of which one is premultiplied give 7, not 1.
    // ColorModulate has no effect on the kind when there is no texture.
    uint8_t Kind;
    if (TextureCount == 0)
      Kind = 6;
    else if (AnyPremultiplied || ColorModulate != 0)
      Kind = 7;
    else if (TextureCount == 1)
      Kind = 5;
    else
      Kind = 1;
    TShader* Shader = S->GetBatchShader(Kind, Device, TextureCount);
    S->Renderer->DrawPrimitives(Device, TextureCount, VertexList.Get(), Shader ? Shader->Operator.Get() : nullptr);
  }
}
