/*
 * Logs GL errors, multiplies and transposes 4x4 matrices, and keeps two process-wide counters. The
 * error functions build on one another: GLFlushErrors loops over GLCheckError, which hands the
 * pending error to GLCheck. The counters are relaxed atomics, so several threads may raise them,
 * but they order no other memory.
 */
#include "device3d/gl/GLClasses.h"

#include <atomic>
#include <string>

#include "device3d/gl/GLApi.h"
#include "foundation/Log.h"

namespace {
namespace glclasses_impl {
std::atomic<int64_t> ObjectsMade{0};
std::atomic<int64_t> ProgramsLinked{0};
}  // namespace glclasses_impl
}  // namespace

bool GLCheck(uint32_t Error) {
  if (Error == 0) return false;
  const std::string Number = std::to_string(Error);
  GetLog()->Log(u"GLError code= " + std::u16string(Number.begin(), Number.end()));
  return true;
}

bool GLCheckError() { return GLCheck(glGetError()); }

// The bound of 16 also ends the loop where glGetError goes on answering an error, as it may
// without a current context.
void GLFlushErrors() {
  // GL keeps at most one error per kind; a few rounds empty the list.
  for (int I = 0; I < 16 && GLCheckError(); ++I) {
  }
}

void MatrixTranspose(T3DMatrix& Dest, const T3DMatrix& Src) {
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C) Dest.M[R][C] = Src.M[C][R];
}

void MatrixMultiply(T3DMatrix& Dest, const T3DMatrix& A, const T3DMatrix& B) {
  // Summed into a local first, so that Dest may be the same matrix as A or B.
  T3DMatrix Result;
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C) {
      double Sum = 0;
      for (int K = 0; K < 4; ++K) {
        const float Product = A.M[R][K] * B.M[K][C];
        Sum += static_cast<double>(Product);
      }
      Result.M[R][C] = static_cast<float>(Sum);
    }
  Dest = Result;
}

void GLCountObjectMade() { glclasses_impl::ObjectsMade.fetch_add(1, std::memory_order_relaxed); }
int64_t GLObjectsMade() { return glclasses_impl::ObjectsMade.load(std::memory_order_relaxed); }
void GLCountProgramLinked() { glclasses_impl::ProgramsLinked.fetch_add(1, std::memory_order_relaxed); }
int64_t GLProgramsLinked() { return glclasses_impl::ProgramsLinked.load(std::memory_order_relaxed); }
