#pragma once
// One GL context, one GL thread: the process-wide context lock, the thread the context is
// current on, and the two queues through which other threads hand work to that thread
// (uploads, and deleting the GL names of objects disposed elsewhere).
#include <cstdint>
#include <memory>

// Enter and leave the process-wide recursive context lock (every Enter needs one Leave).
void GLLockEnter();
void GLLockLeave();

// Holds the context lock for a scope.
class TGLLockGuard {
 public:
  TGLLockGuard() { GLLockEnter(); }
  ~TGLLockGuard() { GLLockLeave(); }
  TGLLockGuard(const TGLLockGuard&) = delete;
  TGLLockGuard& operator=(const TGLLockGuard&) = delete;
};

// True on the thread the GL context was last made current on.
bool IsGLThread();
// Remembers the calling thread as the GL thread (the context was made current on it).
void SetGLThread();
// Asserts that the caller is the GL thread; Where names the operation.
void GLAssertThread(const char* Where);

// Work queued for the GL thread. Run happens there, under the lock, at the next drain.
class TGLUpload {
 public:
  virtual ~TGLUpload() = default;
  virtual void Run() = 0;
};
// Queues an upload for Owner (any thread). It runs at the next drain unless Owner cancels it.
// A deferred upload (pixels prepared ahead of their first draw, e.g. by the slide loader) runs
// when its owner is first used (GLRunUploadsOf) or in the time a frame gives the queue
// (GLDrainQueuesWithin), so that a slide's tiles do not all land in one frame.
void GLQueueUpload(const void* Owner, std::unique_ptr<TGLUpload> Upload, bool Deferred = false);
// Drops every queued upload of Owner; an owner calls it when it is disposed, so no queued
// entry ever reaches a freed object.
void GLCancelUploads(const void* Owner);

// Kinds of GL names the deletion queue handles.
enum class TGLNameKind : uint8_t { Buffer, Texture, Sampler, Program, Shader, Framebuffer, Renderbuffer, VertexArray };
// Deletes a GL name at once on the GL thread; on another thread queues it for the next
// drain. Name 0 is ignored.
void GLDeleteName(TGLNameKind Kind, uint32_t Name);
// Runs the queued uploads, then deletes the queued names (GL thread, under the lock).
void GLDrainQueues();
// The same, but for the deferred uploads only those that fit in Milliseconds from the call
// (oldest first, at least one): the start of a frame.
void GLDrainQueuesWithin(double Milliseconds);
// Runs the uploads that are not deferred and deletes the queued names: before each draw.
void GLDrainUrgent();
// Runs every queued upload of Owner, oldest first (GL thread): before the owner is used.
void GLRunUploadsOf(const void* Owner);
// Queue lengths, for tests.
int GLPendingUploads();
int GLPendingDeletions();

// Start-up of the GL layer: makes the context lock. Safe to call more than once.
void InitializeGL();
