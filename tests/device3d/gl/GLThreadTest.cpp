// One GL thread: GL operations elsewhere assert, and what other threads hand over (deleting
// names, uploads) waits in the queues for the next drain on the GL thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "device3d/gl/GLBuffers.h"
#include "device3d/gl/GLThread.h"
#include "support/AssertText.h"
#include "support/gl/GLTestHarness.h"

namespace {
namespace glthread_test {

TGLParamsList OneVector() {
  TGLParamsList L;
  const TGLParamType T[] = {glpt_Vector4};
  InitParamsList(L, T);
  return L;
}

// Counts its runs and its destruction.
class TCountingUpload : public TGLUpload {
 public:
  TCountingUpload(std::atomic<int>& Runs, std::atomic<int>& Gone) : FRuns(Runs), FGone(Gone) {}
  ~TCountingUpload() override { ++FGone; }
  void Run() override { ++FRuns; }

 private:
  std::atomic<int>& FRuns;
  std::atomic<int>& FGone;
};

}  // namespace glthread_test
}  // namespace

TEST(GLThread, GLOperationsOnAnotherThreadAssert) {
  using namespace glthread_test;
  ASSERT_TRUE(GLTestContext());
  TRef<TGLVertexBuffer> Made(new TGLVertexBuffer(GLTestDevice(), OneVector(), 4));
  std::u16string MakeText, BindText, DrainText;
  std::thread Other([&] {
    MakeText = AssertTextOf([&] { TRef<TGLVertexBuffer> B(new TGLVertexBuffer(GLTestDevice(), OneVector(), 4)); });
    BindText = AssertTextOf([&] { Made->Bind(); });
    DrainText = AssertTextOf([] { GLDrainQueues(); });
  });
  Other.join();
  EXPECT_EQ(MakeText, u"TGLBuffer.CreateDeviceBuffer: GL called outside the GL thread");
  EXPECT_EQ(BindText, u"TGLVertexBuffer.Bind: GL called outside the GL thread");
  EXPECT_EQ(DrainText, u"GLDrainQueues: GL called outside the GL thread");
}

TEST(GLThread, ABufferDisposedElsewhereKeepsItsNameUntilTheDrain) {
  using namespace glthread_test;
  ASSERT_TRUE(GLTestContext());
  auto* Buffer = new TGLVertexBuffer(GLTestDevice(), OneVector(), 4);
  const GLuint Name = Buffer->Buffer();
  ASSERT_TRUE(glIsBuffer(Name));
  std::thread([Buffer] { Buffer->Free(); }).join();
  EXPECT_TRUE(glIsBuffer(Name));
  EXPECT_EQ(GLPendingDeletions(), 1);
  GLDrainQueues();
  EXPECT_FALSE(glIsBuffer(Name));
  EXPECT_EQ(GLPendingDeletions(), 0);
}

TEST(GLThread, UploadsRunAtTheDrainUnlessTheirOwnerWentFirst) {
  using namespace glthread_test;
  ASSERT_TRUE(GLTestContext());
  std::atomic<int> Runs{0}, Gone{0};
  int KeptOwner = 0, DroppedOwner = 0;
  std::thread([&] {
    GLQueueUpload(&KeptOwner, std::make_unique<TCountingUpload>(Runs, Gone));
    GLQueueUpload(&DroppedOwner, std::make_unique<TCountingUpload>(Runs, Gone));
    GLQueueUpload(&DroppedOwner, std::make_unique<TCountingUpload>(Runs, Gone));
    // The owner is disposed before the drain: its entries go with it.
    GLCancelUploads(&DroppedOwner);
  }).join();
  EXPECT_EQ(Gone, 2);
  EXPECT_EQ(Runs, 0);
  EXPECT_EQ(GLPendingUploads(), 1);
  GLDrainQueues();
  EXPECT_EQ(Runs, 1);
  EXPECT_EQ(Gone, 3);
  EXPECT_EQ(GLPendingUploads(), 0);
}

// Deferred uploads (tiles filled ahead of their slide) wait through the draws of other
// objects, run all at once when their owner is used, and otherwise go at the start of frames,
// at least one per frame and all of them when the frame's time allows.
TEST(GLThread, DeferredUploadsRunWhenTheirOwnerIsUsedOrInTheFramesTime) {
  using namespace glthread_test;
  ASSERT_TRUE(GLTestContext());
  std::atomic<int> Runs{0}, Gone{0};
  int First = 0, Second = 0, Urgent = 0;
  std::thread([&] {
    for (int I = 0; I < 3; ++I) GLQueueUpload(&First, std::make_unique<TCountingUpload>(Runs, Gone), true);
    for (int I = 0; I < 3; ++I) GLQueueUpload(&Second, std::make_unique<TCountingUpload>(Runs, Gone), true);
    GLQueueUpload(&Urgent, std::make_unique<TCountingUpload>(Runs, Gone));
  }).join();
  GLDrainUrgent();
  EXPECT_EQ(Runs, 1) << "only the upload that is not deferred runs before a draw";
  GLRunUploadsOf(&Second);
  EXPECT_EQ(Runs, 4);
  EXPECT_EQ(GLPendingUploads(), 3);
  GLDrainQueuesWithin(0);
  EXPECT_EQ(Runs, 5) << "a frame without time still runs one";
  GLDrainQueuesWithin(60000);
  EXPECT_EQ(Runs, 7);
  EXPECT_EQ(Gone, 7);
  EXPECT_EQ(GLPendingUploads(), 0);
}
