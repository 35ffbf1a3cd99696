#pragma once
// The bare-GL side of the device benchmarks: one program made of the layer's own shader
// sources, one vertex array over interleaved 48-byte vertices (position, texture coordinates
// and colour, a vec4 each) with 16-bit indices, drawn as quads of six indices with
// premultiplied blending and one linearly filtered, clamped texture, all bound once a frame.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <benchmark/benchmark.h>

#include "../support/RunAgainst.h"
#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLClasses.h"
#include "device3d/gl/GLState.h"

namespace barequads {

struct TBareQuads {
  GLuint Program = 0, Array = 0, VertexBuffer = 0, IndexBuffer = 0;
};

inline GLuint CompileBareShader(GLenum Kind, const char* Source) {
  GLuint S = glCreateShader(Kind);
  glShaderSource(S, 1, &Source, nullptr);
  glCompileShader(S);
  return S;
}

// Makes the program and its buffers. SetUniforms runs with the program in use, for the vertex
// shader's v0 (Texture0 is set to unit 0 here).
inline TBareQuads MakeBareQuads(const char* VertexShader, const char* PixelShader, const void* Vertices,
                                std::size_t VertexBytes, const std::vector<uint16_t>& Index,
                                const std::function<void(GLuint Program)>& SetUniforms) {
  TBareQuads Q;
  Q.Program = glCreateProgram();
  glAttachShader(Q.Program, CompileBareShader(GL_VERTEX_SHADER, VertexShader));
  glAttachShader(Q.Program, CompileBareShader(GL_FRAGMENT_SHADER, PixelShader));
  for (GLuint I = 0; I < 3; ++I) glBindAttribLocation(Q.Program, I, I == 0 ? "POSITION" : I == 1 ? "TEXCOORD" : "COLOR");
  glLinkProgram(Q.Program);
  glUseProgram(Q.Program);
  SetUniforms(Q.Program);
  glUniform1i(glGetUniformLocation(Q.Program, "Texture0"), 0);
  glGenVertexArrays(1, &Q.Array);
  glBindVertexArray(Q.Array);
  glGenBuffers(1, &Q.VertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, Q.VertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(VertexBytes), Vertices, GL_STATIC_DRAW);
  for (GLuint I = 0; I < 3; ++I) {
    glEnableVertexAttribArray(I);
    glVertexAttribPointer(I, 4, GL_FLOAT, GL_FALSE, 48, reinterpret_cast<const void*>(static_cast<intptr_t>(16 * I)));
  }
  glGenBuffers(1, &Q.IndexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Q.IndexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(Index.size() * 2), Index.data(), GL_STATIC_DRAW);
  return Q;
}

// The state every bare draw starts from: Q's program and vertices into Framebuffer, Texture
// sampled linearly with clamped edges, premultiplied "over" blending.
inline void BindBareQuads(const TBareQuads& Q, GLuint Framebuffer, GLuint Texture) {
  glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
  glUseProgram(Q.Program);
  glBindVertexArray(Q.Array);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, Texture);
  glBindSampler(0, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glEnable(GL_BLEND);
  glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// One frame: Quads quads into Framebuffer with Texture, then glFinish.
inline void DrawBareQuads(const TBareQuads& Q, GLuint Framebuffer, GLuint Texture, int Quads) {
  BindBareQuads(Q, Framebuffer, Texture);
  for (int I = 0; I < Quads; ++I)
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(static_cast<intptr_t>(I * 12)));
  glFinish();
}

// Times Ours against Bare frame by frame after one warm-up frame of Ours, and reports the GL
// objects Ours made per warm frame (0 when nothing is made per frame). The bare frame changes
// bindings behind the layer's back, so the layer forgets what it set before each frame.
template <class TOurs, class TBare>
void RunFrameAgainstBare(benchmark::State& State, TOurs&& Ours, TBare&& Bare) {
  Ours();
  const int64_t Before = GLObjectsMade();
  int64_t Frames = 0;
  RunAgainst(
      State,
      [&] {
        GLForgetState();
        ++Frames;
      },
      Ours, Bare);
  State.counters["gl_objects_per_warm_frame"] = Frames ? static_cast<double>(GLObjectsMade() - Before) / Frames : 0;
}

}  // namespace barequads
