/*
 * Funnels GL work from all threads to the one the context is current on. Other threads append
 * uploads and dead GL names to two queues under the context lock; the GL thread empties them in
 * the drain functions, which hold the lock throughout and run uploads before deletions.
 * SetGLThread must have been called on the draining thread, or the drains assert.
 */
#include "device3d/gl/GLThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "device3d/gl/GLApi.h"
#include "foundation/Assert.h"
#include "foundation/Locks.h"

namespace {
namespace glthread_impl {

TLockHandle ContextLock = nullptr;
std::once_flag LockMade;
// A default id matches no running thread, so IsGLThread is false everywhere until SetGLThread is
// called.
std::atomic<std::thread::id> GLThreadId{};

struct TUploadEntry {
  // Used only as a key to compare, not dereferenced here.
  const void* Owner;
  std::unique_ptr<TGLUpload> Upload;
  bool Deferred;
};
struct TDeleteEntry {
  TGLNameKind Kind;
  uint32_t Name;
};
// Both guarded by the context lock.
std::vector<TUploadEntry> Uploads;
std::vector<TDeleteEntry> Deletions;

// Makes the lock on first use, so it works even before InitializeGL; call_once settles a race
// between first callers.
TLockHandle Lock() {
  std::call_once(LockMade, [] { LockCreate(ContextLock); });
  return ContextLock;
}

void DeleteNow(TGLNameKind Kind, GLuint Name) {
  switch (Kind) {
    case TGLNameKind::Buffer: glDeleteBuffers(1, &Name); break;
    case TGLNameKind::Texture: glDeleteTextures(1, &Name); break;
    case TGLNameKind::Sampler: glDeleteSamplers(1, &Name); break;
    case TGLNameKind::Program: glDeleteProgram(Name); break;
    case TGLNameKind::Shader: glDeleteShader(Name); break;
    case TGLNameKind::Framebuffer: glDeleteFramebuffers(1, &Name); break;
    case TGLNameKind::Renderbuffer: glDeleteRenderbuffers(1, &Name); break;
    case TGLNameKind::VertexArray: glDeleteVertexArrays(1, &Name); break;
  }
}

}  // namespace glthread_impl
}  // namespace

void InitializeGL() { glthread_impl::Lock(); }

void GLLockEnter() { LockEnter(glthread_impl::Lock()); }
void GLLockLeave() { LockLeave(glthread_impl::Lock()); }

bool IsGLThread() { return glthread_impl::GLThreadId.load(std::memory_order_acquire) == std::this_thread::get_id(); }
void SetGLThread() { glthread_impl::GLThreadId.store(std::this_thread::get_id(), std::memory_order_release); }

void GLAssertThread(const char* Where) {
  if (!IsGLThread()) AssertFail(std::string(Where) + ": GL called outside the GL thread", __FILE__, __LINE__);
}

void GLQueueUpload(const void* Owner, std::unique_ptr<TGLUpload> Upload, bool Deferred) {
  TGLLockGuard G;
  glthread_impl::Uploads.push_back({Owner, std::move(Upload), Deferred});
}

// Drains hold the lock while an upload runs, so a call from another thread waits for a running
// upload to finish before it returns.
void GLCancelUploads(const void* Owner) {
  std::vector<std::unique_ptr<TGLUpload>> Dropped;  // freed after the lock is left
  {
    TGLLockGuard G;
    auto& U = glthread_impl::Uploads;
    for (auto It = U.begin(); It != U.end();) {
      if (It->Owner == Owner) {
        Dropped.push_back(std::move(It->Upload));
        It = U.erase(It);
      } else {
        ++It;
      }
    }
  }
}

void GLDeleteName(TGLNameKind Kind, uint32_t Name) {
  if (Name == 0) return;
  TGLLockGuard G;
  if (IsGLThread())
    glthread_impl::DeleteNow(Kind, Name);
  else
    glthread_impl::Deletions.push_back({Kind, Name});
}

namespace {
namespace glthread_impl {

// Runs the first queued upload that Pick accepts; false when there is none. The entry is out
// of the queue before it runs: an upload that disposes an object (or queues more work) finds
// the queue as it stands.
template <class TPick>
bool RunFirstUpload(TPick&& Pick) {
  // Searches from the front each time, because Run may change the vector and invalidate iterators
  // kept across calls.
  auto It = std::find_if(Uploads.begin(), Uploads.end(), Pick);
  if (It == Uploads.end()) return false;
  std::unique_ptr<TGLUpload> Upload = std::move(It->Upload);
  Uploads.erase(It);
  Upload->Run();
  return true;
}

void DeleteQueued() {
  auto Queued = std::exchange(Deletions, {});
  for (const auto& E : Queued) DeleteNow(E.Kind, E.Name);
}

}  // namespace glthread_impl
}  // namespace

void GLDrainQueues() {
  GLAssertThread("GLDrainQueues");
  TGLLockGuard G;
  // Also runs uploads that a running upload adds.
  while (glthread_impl::RunFirstUpload([](const auto&) { return true; })) {
  }
  glthread_impl::DeleteQueued();
}

void GLDrainUrgent() {
  GLAssertThread("GLDrainUrgent");
  TGLLockGuard G;
  while (glthread_impl::RunFirstUpload([](const auto& E) { return !E.Deferred; })) {
  }
  glthread_impl::DeleteQueued();
}

void GLDrainQueuesWithin(double Milliseconds) {
  GLAssertThread("GLDrainQueuesWithin");
  TGLLockGuard G;
  while (glthread_impl::RunFirstUpload([](const auto& E) { return !E.Deferred; })) {
  }
  // Taken after the urgent uploads, so they do not use up the time. The clock is read after each
  // upload: with 2 ms allowed and uploads of 1.5 ms, the second starts at 1.5 and ends at 3, and
  // the loop stops.
  const auto Start = std::chrono::steady_clock::now();
  while (glthread_impl::RunFirstUpload([](const auto&) { return true; }) &&
         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count() < Milliseconds) {
  }
  glthread_impl::DeleteQueued();
}

void GLRunUploadsOf(const void* Owner) {
  GLAssertThread("GLRunUploadsOf");
  TGLLockGuard G;
  // Takes deferred uploads too; those of other owners keep their places, and queued deletions wait
  // for a drain.
  while (glthread_impl::RunFirstUpload([Owner](const auto& E) { return E.Owner == Owner; })) {
  }
}

int GLPendingUploads() {
  TGLLockGuard G;
  return static_cast<int>(glthread_impl::Uploads.size());
}

int GLPendingDeletions() {
  TGLLockGuard G;
  return static_cast<int>(glthread_impl::Deletions.size());
}
