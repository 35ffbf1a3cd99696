// The headless context: 3.3 core under the test environment's override, one per process,
// and a clean failure when the display cannot be initialised.
#include <gtest/gtest.h>

#include "device3d/gl/GLContext.h"
#include "device3d/gl/GLThread.h"
#include "support/LinesLog.h"
#include "support/gl/GLTestHarness.h"

TEST(GLContext, HarnessContextIsOne33CoreContext) {
  TGLContext* Context = GLTestContext();
  ASSERT_TRUE(Context);
  EXPECT_EQ(Context->Version(), 33);
  GLint Profile = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &Profile);
  EXPECT_TRUE(Profile & GL_CONTEXT_CORE_PROFILE_BIT);
  EXPECT_EQ(HeadlessGLContext(), Context);
  EXPECT_EQ(GLTestContext(), Context);
  EXPECT_TRUE(IsGLThread());
  // Everything is drawn into framebuffer objects: there is no default framebuffer.
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_UNDEFINED));
}

TEST(GLContext, AnUninitialisableDisplayGivesNilAndOneLogLine) {
  TLinesLog* Log = InstallLinesLog();
  HeadlessGLFailDisplayForTests = true;
  TRef<TGLContext> Context;
  EXPECT_NO_THROW(Context = CreateHeadlessGLContext());
  HeadlessGLFailDisplayForTests = false;
  EXPECT_FALSE(Context);
  const auto Lines = Log->Lines();
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0].rfind(u"EGL: cannot initialise the surfaceless display (0x", 0), 0u);
  EXPECT_EQ(HeadlessGLError().rfind("EGL: cannot initialise", 0), 0u);
}
