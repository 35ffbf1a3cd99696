#include "GLCallCount.h"

#if defined(__x86_64__)
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

// The entry points the GL layer and the bare benchmark sides call.
#define VYK_GL_COUNTED(X)                                                                                        \
  X(glActiveTexture) X(glAttachShader) X(glBindAttribLocation) X(glBindBuffer) X(glBindFragDataLocation)       \
  X(glBindFramebuffer) X(glBindSampler) X(glBindTexture) X(glBindVertexArray) X(glBlendEquationSeparate)       \
  X(glBlendFuncSeparate) X(glBlitFramebuffer) X(glBufferData) X(glBufferSubData) X(glCheckFramebufferStatus)   \
  X(glClear) X(glClearBufferfv) X(glClearColor) X(glCompileShader) X(glCreateProgram) X(glCreateShader)        \
  X(glCullFace) X(glDeleteBuffers) X(glDeleteFramebuffers) X(glDeleteProgram) X(glDeleteRenderbuffers)         \
  X(glDeleteSamplers) X(glDeleteShader) X(glDeleteTextures) X(glDeleteVertexArrays) X(glDisable)               \
  X(glDisableVertexAttribArray) X(glDrawArrays) X(glDrawBuffers) X(glDrawElements) X(glEnable)                 \
  X(glEnableVertexAttribArray) X(glFinish) X(glFlush) X(glFramebufferTexture2D) X(glFrontFace) X(glGenBuffers) \
  X(glGenFramebuffers) X(glGenSamplers) X(glGenTextures) X(glGenVertexArrays) X(glGetError) X(glGetIntegerv)   \
  X(glGetProgramInfoLog) X(glGetProgramiv) X(glGetShaderInfoLog) X(glGetShaderiv) X(glGetString)               \
  X(glGetStringi) X(glGetUniformLocation) X(glLinkProgram) X(glMapBufferRange) X(glPixelStorei) X(glReadBuffer) \
  X(glReadPixels) X(glSamplerParameterf) X(glSamplerParameteri) X(glScissor) X(glShaderSource) X(glTexImage2D) \
  X(glTexImage3D) X(glTexParameteri) X(glTexParameteriv) X(glTexSubImage2D) X(glTexSubImage3D) X(glUniform1i) X(glUniform4f) \
  X(glUniform4fv) X(glUniformMatrix4fv) X(glUnmapBuffer) X(glUseProgram) X(glVertexAttribPointer) X(glViewport)

extern "C" {
std::atomic<int64_t> glcallcount_calls{0};

// Each forwarder leaves the arguments in their registers, counts, and jumps to the library's
// entry point, so it needs no signature of its own.
#define VYK_GL_FORWARDER(Name)                                 \
  void* glcallcount_real_##Name = nullptr;                     \
  int64_t glcallcount_calls_##Name = 0;                        \
  __attribute__((naked, used)) void Name() {                   \
    asm("lock incq glcallcount_calls(%rip)\n\t"                \
        "lock incq glcallcount_calls_" #Name "(%rip)\n\t"      \
        "jmp *glcallcount_real_" #Name "(%rip)");              \
  }
VYK_GL_COUNTED(VYK_GL_FORWARDER)
#undef VYK_GL_FORWARDER
}

namespace {
namespace glcallcount_impl {

// Finds the library's entry points before main; a missing one stops the program at once
// rather than at its first call. The program links no GL symbol of the library any more (the
// forwarders define them all), so the library is opened by name.
struct TResolve {
  TResolve() {
    void* Library = dlopen("libOpenGL.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (!Library) {
      std::fprintf(stderr, "GLCallCount: %s\n", dlerror());
      std::abort();
    }
#define VYK_GL_RESOLVE(Name)                                            \
  glcallcount_real_##Name = dlsym(Library, #Name);                      \
  if (!glcallcount_real_##Name) {                                       \
    std::fprintf(stderr, "GLCallCount: no GL entry point " #Name "\n"); \
    std::abort();                                                       \
  }
    VYK_GL_COUNTED(VYK_GL_RESOLVE)
#undef VYK_GL_RESOLVE
  }
} Resolve;

}  // namespace glcallcount_impl
}  // namespace

int64_t GLCallCount() { return glcallcount_calls.load(std::memory_order_relaxed); }

std::vector<std::pair<std::string, int64_t>> GLCallCountsByName() {
  std::vector<std::pair<std::string, int64_t>> Counts;
#define VYK_GL_NAMED(Name) \
  Counts.emplace_back(#Name, __atomic_load_n(&glcallcount_calls_##Name, __ATOMIC_RELAXED));
  VYK_GL_COUNTED(VYK_GL_NAMED)
#undef VYK_GL_NAMED
  return Counts;
}

#else

int64_t GLCallCount() { return -1; }

std::vector<std::pair<std::string, int64_t>> GLCallCountsByName() { return {}; }

#endif
