// Parameter lists, constant, vertex and index buffers, the matrix product against numpy and
// the GL error check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "GLReference.h"
#include "device3d/gl/GLBuffers.h"
#include "support/AssertText.h"
#include "support/LinesLog.h"
#include "support/gl/GLTestHarness.h"

namespace {
namespace glbuffers_test {

// Offsets run 0, 12, 16 with a total of 80 bytes. The matrix gets no name on purpose: fewer names
// than types is allowed, and the rest become empty.
TGLParamsList MixedList() {
  TGLParamsList L;
  const TGLParamType Types[] = {glpt_Vector3, glpt_Float, glpt_Matrix};
  const std::u16string Names[] = {u"a", u"b"};
  InitParamsList(L, Types, Names);
  return L;
}

TGLParamsList Vector4List(int N) {
  TGLParamsList L;
  std::vector<TGLParamType> Types(static_cast<std::size_t>(N), glpt_Vector4);
  InitParamsList(L, Types);
  return L;
}

}  // namespace glbuffers_test
}  // namespace

TEST(GLBuffers, ParamsListPacksTightlyAndConstantBuffersRoundTo64) {
  using namespace glbuffers_test;
  const TGLParamsList L = MixedList();
  EXPECT_EQ(L.Count, 3);
  // There is one more offset than there are parameters: the last entry is the total size, 80.
  EXPECT_EQ(L.Offsets, (std::vector<int32_t>{0, 12, 16, 80}));
  EXPECT_EQ(L.Size, 80);
  EXPECT_EQ(L.Names, (std::vector<std::u16string>{u"a", u"b", u""}));
  // No GL context is needed here, because a constant buffer keeps its bytes in CPU memory. Its 80
  // bytes round up to the next multiple of 64, which is 128.
  TGLDevice Device(nullptr, 33);
  TRef<TGLConstantBuffer> C(new TGLConstantBuffer(&Device, L));
  EXPECT_TRUE(C->Valid);
  EXPECT_EQ(C->Bytes().size(), 128u);
  EXPECT_EQ(AssertTextOf([] { ParamTypeSize(static_cast<TGLParamType>(6)); }),
            u"ParamTypeSize: unknown parameter type");
}

TEST(GLBuffers, MapUnmapAndSlotPointers) {
  using namespace glbuffers_test;
  ASSERT_TRUE(GLTestContext());
  TRef<TGLVertexBuffer> V(new TGLVertexBuffer(GLTestDevice(), Vector4List(2), 0));
  // A requested count of 0 is raised to 1, so the buffer holds one vertex of two Vector4 slots, 32
  // bytes.
  EXPECT_EQ(V->Count(), 1);
  ASSERT_TRUE(V->Valid);
  EXPECT_NE(V->Buffer(), 0u);
  void* P = nullptr;
  EXPECT_EQ(V->GetParamPtr(0, P), 0) << "unmapped";
  ASSERT_TRUE(V->Map());
  uint8_t* First = V->Data();
  // A second Map reports failure but must leave the first mapping and its pointer as they were.
  EXPECT_FALSE(V->Map());
  EXPECT_EQ(V->Data(), First);
  std::memset(First, 0x5A, 32);  // the first mapping stays writable
  EXPECT_EQ(V->GetParamPtr(1, P), 16);
  EXPECT_EQ(P, First + 16);
  for (int32_t Slot : {-1, 2}) {
    // P starts out non-null so that the check proves a bad slot clears it, not just that it was
    // never set.
    P = First;
    EXPECT_EQ(V->GetParamPtr(Slot, P), 0) << Slot;
    EXPECT_EQ(P, nullptr) << Slot;
  }
  EXPECT_TRUE(V->Unmap());
  EXPECT_FALSE(V->Unmap());
  EXPECT_EQ(V->Data(), nullptr);
  // What was written reached the GL buffer.
  uint8_t Back[32] = {};
  // The copy-read target is used so that the readback does not disturb the vertex buffer bindings.
  glBindBuffer(GL_COPY_READ_BUFFER, V->Buffer());
  glGetBufferSubData(GL_COPY_READ_BUFFER, 0, 32, Back);
  glBindBuffer(GL_COPY_READ_BUFFER, 0);
  EXPECT_EQ(Back[0], 0x5A);
  EXPECT_EQ(Back[31], 0x5A);
}

TEST(GLBuffers, NothingIsMadeForZeroBytes) {
  TLinesLog* Log = InstallLinesLog();
  ASSERT_TRUE(GLTestContext());
  TGLParamsList Empty;
  // No parameters make a vertex of 0 bytes, so even ten of them need no storage. The constructor
  // reports this as 1281, GL_INVALID_VALUE, and leaves the buffer invalid instead of throwing.
  InitParamsList(Empty, {});
  TRef<TGLVertexBuffer> V(new TGLVertexBuffer(GLTestDevice(), Empty, 10));
  EXPECT_FALSE(V->Valid);
  EXPECT_EQ(V->Buffer(), 0u);
  EXPECT_FALSE(V->Map());
  EXPECT_TRUE(Log->Has(u"GLError code= 1281"));
}

TEST(GLBuffers, SetVectorsAndSetIndicesClip) {
  using namespace glbuffers_test;
  ASSERT_TRUE(GLTestContext());
  TGLParamsList L;
  const TGLParamType Types[] = {glpt_Vector3, glpt_Vector4};
  InitParamsList(L, Types);
  TRef<TGLVertexBuffer> V(new TGLVertexBuffer(GLTestDevice(), L, 4));
  ASSERT_TRUE(V->Map());
  // One vertex is 12 + 16 = 28 bytes. Clearing all four first makes any stray write by the two
  // refused calls visible.
  std::memset(V->Data(), 0, 4 * 28);
  const TGLVector4 Values[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  V->SetVectors(0, 0, Values, INT32_MAX);  // a Vector3 slot: nothing
  V->SetVectors(4, 1, Values, INT32_MAX);  // start past the end: nothing
  for (int I = 0; I < 4 * 28; ++I) ASSERT_EQ(V->Data()[I], 0) << I;
  // INT32_MAX asks for as many as possible; the array length and the room left limit it. From
  // vertex 2 of 4 there is room for two, so Values[0] goes to vertex 2 and Values[1] to vertex 3,
  // each 12 bytes in.
  V->SetVectors(2, 1, Values, INT32_MAX);  // two of three fit
  float Got[4];
  std::memcpy(Got, V->Data() + 2 * 28 + 12, 16);
  EXPECT_EQ(Got[0], 1);
  std::memcpy(Got, V->Data() + 3 * 28 + 12, 16);
  EXPECT_EQ(Got[3], 8);
  // Starting past the end is quietly ignored, but a negative start is a caller's error and
  // asserts.
  EXPECT_EQ(AssertTextOf([&] { V->SetVectors(-1, 1, Values, 1); }), u"TGLVertexBuffer.SetVectors: negative start");
  V->Unmap();

  TRef<TGLIndexBuffer> I(new TGLIndexBuffer(GLTestDevice(), 100));
  EXPECT_EQ(I->Params().Size, 2);
  const uint16_t Ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(I->SetIndices(0, Ten, 10), 0) << "unmapped";
  ASSERT_TRUE(I->Map());
  // Of ten indices only 100 - 95 = 5 fit, and the count written is returned. Indices take 2 bytes,
  // so they begin at byte 190.
  EXPECT_EQ(I->SetIndices(95, Ten, 10), 5);
  uint16_t Tail[5];
  std::memcpy(Tail, I->Data() + 190, 10);
  EXPECT_EQ(Tail[0], 1);
  EXPECT_EQ(Tail[4], 5);
  EXPECT_EQ(I->SetIndices(100, Ten, 10), 0);
  EXPECT_EQ(I->SetIndices(0, Ten, 3), 3);
  I->Unmap();
}

TEST(GLBuffers, ConstantBufferSettersCheckTheSlot) {
  using namespace glbuffers_test;
  TGLDevice Device(nullptr, 33);
  TRef<TGLConstantBuffer> C(new TGLConstantBuffer(&Device, MixedList()));
  T3DMatrix M;
  // All sixteen elements differ, so a transposed or shifted matrix cannot pass for the right one.
  for (int R = 0; R < 4; ++R)
    for (int Col = 0; Col < 4; ++Col) M.M[R][Col] = static_cast<float>(R * 4 + Col);
  // Slot 2 really is the matrix; the call fails only because the buffer is not mapped yet.
  EXPECT_EQ(AssertTextOf([&] { C->SetMatrix(2, M, false); }), u"TGLConstantBuffer.SetMatrix: Invalid Parameters")
      << "unmapped";
  ASSERT_TRUE(C->Map());
  EXPECT_EQ(AssertTextOf([&] { C->SetMatrix(1, M, false); }), u"TGLConstantBuffer.SetMatrix: Invalid Parameters");
  const float V2[2] = {1, 2};
  const float V3[3] = {1, 2, 3};
  struct TWrongSlot {
    const char* Name;
    std::function<void()> Call;
  };
  // Each call breaks one rule: the first three name a slot of another type, and slot 3 is the
  // first past the three parameters.
  const TWrongSlot Wrong[] = {
      {"SetFloat on a Vector3", [&] { C->SetFloat(0, 1); }},
      {"SetVector2 on a Float", [&] { C->SetVector2(1, V2); }},
      {"SetVector3 on a Matrix", [&] { C->SetVector3(2, V3); }},
      {"SetVector4 past the end", [&] { C->SetVector4(3, GLVector4(1, 2, 3, 4)); }},
  };
  for (const TWrongSlot& W : Wrong) EXPECT_EQ(AssertTextOf(W.Call), u"Assertion failed") << W.Name;
  // With the transpose flag on, M[0][1] = 1 is stored at float index 4 and M[1][0] = 4 at index 1.
  C->SetMatrix(2, M, true);
  C->SetVector3(0, V3);
  C->SetFloat(1, 7.5f);
  float Stored[16];
  std::memcpy(Stored, C->Data() + 16, 64);
  EXPECT_EQ(Stored[1 * 4 + 0], M.M[0][1]) << "(row 0, column 1) lands at (1, 0)";
  EXPECT_EQ(Stored[0 * 4 + 1], M.M[1][0]);
  float F;
  std::memcpy(&F, C->Data() + 12, 4);
  EXPECT_EQ(F, 7.5f);
  C->Unmap();
  // The bytes stay on the CPU after Unmap: binding hands them to the program from there.
  EXPECT_EQ(std::memcmp(C->Bytes().data() + 16, Stored, 64), 0);
}

TEST(GLBuffers, MatrixMultiplySumsSinglePrecisionProductsInDouble) {
  const auto Lines = ReadReferenceLines("matmul.txt");
  ASSERT_GE(Lines.size(), 2u);
  for (std::size_t Case = 0; Case < Lines.size(); ++Case) {
    // One reference line is a whole case in row order: 16 numbers for A, 16 for B and 16 for the
    // product. The results must match exactly, with no tolerance.
    ASSERT_EQ(Lines[Case].size(), 48u);
    T3DMatrix A, B, Expected, Got;
    for (int I = 0; I < 16; ++I) {
      A.M[I / 4][I % 4] = std::strtof(Lines[Case][I].c_str(), nullptr);
      B.M[I / 4][I % 4] = std::strtof(Lines[Case][16 + I].c_str(), nullptr);
      Expected.M[I / 4][I % 4] = std::strtof(Lines[Case][32 + I].c_str(), nullptr);
    }
    MatrixMultiply(Got, A, B);
    for (int I = 0; I < 16; ++I) EXPECT_EQ(Got.M[I / 4][I % 4], Expected.M[I / 4][I % 4]) << "case " << Case << " at " << I;
  }
  // The first case: (1e8, 1, -1e8, 0) x (1, 1, 1, 0) is 1, where a float sum gives 0.
  T3DMatrix A{}, B{}, C;
  // Near 1e8 neighbouring floats are 8 apart, so 1e8 + 1 rounds back to 1e8 and the 1 is lost
  // before -1e8 is added. A double sum keeps it.
  A.M[0][0] = 1e8f;
  A.M[0][1] = 1;
  A.M[0][2] = -1e8f;
  B.M[0][0] = B.M[1][0] = B.M[2][0] = 1;
  MatrixMultiply(C, A, B);
  EXPECT_EQ(C.M[0][0], 1.0f);
  MatrixMultiply(A, A, B);  // the result may be an operand
  EXPECT_EQ(A.M[0][0], 1.0f);
}

TEST(GLBuffers, GLCheckLogsOnlyErrors) {
  TLinesLog* Log = InstallLinesLog();
  EXPECT_FALSE(GLCheck(0));
  EXPECT_TRUE(Log->Lines().empty());
  // The return value tells whether there was an error, so callers can branch on it; the code
  // passed in is logged in decimal.
  EXPECT_TRUE(GLCheck(1285));
  EXPECT_EQ(Log->Lines(), std::vector<std::u16string>{u"GLError code= 1285"});
}

TEST(GLBuffers, AnErrorLeftByEarlierCallsIsLoggedButFailsNothingNew) {
  using namespace glbuffers_test;
  TLinesLog* Log = InstallLinesLog();
  ASSERT_TRUE(GLTestContext());
  // GL keeps an error until someone asks for it. The constructor therefore has to collect this one
  // before its own calls, or it would take it for its own failure and mark the buffer invalid.
  glBindTexture(GL_TEXTURE_2D, 0x7FFFFFF0);  // a name GL never made: GL_INVALID_OPERATION
  TRef<TGLVertexBuffer> V(new TGLVertexBuffer(GLTestDevice(), Vector4List(1), 4));
  EXPECT_TRUE(V->Valid);
  EXPECT_EQ(Log->Lines(), std::vector<std::u16string>{u"GLError code= 1282"});
}
