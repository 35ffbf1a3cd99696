/*
 * Checks the text that exceptions carry, from a default built on the class name to texts given,
 * set later or derived from system error codes. Message() returns it as UTF-16 and what() as
 * UTF-8, and ExceptionText puts the class name in front for exceptions already in flight. The last
 * test covers the assertion macros, which add the source file and line.
 */
#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

#include "foundation/Assert.h"
#include "foundation/Stream.h"
#include "foundation/TextConv.h"
#include "foundation/Thread.h"

namespace {
class EOwnDefault : public TCommonException {
 protected:
  // A virtual call made in the base constructor would not reach this override, so the default text
  // has to be filled in after construction.
  void SetDefaultMessage() override { FMessage = u"own default"; }
};
// Declares nothing, so its name can come only from the object's dynamic type; the anonymous
// namespace must not show up in it.
class EPlain : public TCommonException {};
}  // namespace

TEST(Exceptions, DefaultTextNamesTheClass) {
  EXPECT_EQ(EStreamReadError().Message(), u"Ostrel Exception: \"EStreamReadError\"");
  EXPECT_EQ(EPlain().Message(), u"Ostrel Exception: \"EPlain\"");
  EXPECT_STREQ(EStreamWriteError().what(), "Ostrel Exception: \"EStreamWriteError\"");
  EXPECT_EQ(EOwnDefault().Message(), u"own default");
  EXPECT_EQ(EStreamError(u"given").Message(), u"given");
}

TEST(Exceptions, ThreadErrorsCarryTheirPrefixAndDeriveFromTheCommonBase) {
  EXPECT_EQ(EThreadError().Message(), u"Ostrel Exception: \"EThreadError\"");
  EXPECT_EQ(EMutexTakeOwnershipError().Message(), u"Ostrel Exception: \"EMutexTakeOwnershipError\"");
  try {
    throw EMutexTakeOwnershipError();
  } catch (const EThreadError& E) {
    EXPECT_EQ(E.ClassName(), u"EMutexTakeOwnershipError");
    EXPECT_NE(dynamic_cast<const TCommonException*>(&E), nullptr);
  }
}

TEST(Exceptions, CaughtThroughTheBaseKeepsTheText) {
  try {
    throw EStreamReadError();
  } catch (const std::exception& E) {
    // what() is called with no Message() before it, so it must produce the default text by itself.
    EXPECT_STREQ(E.what(), "Ostrel Exception: \"EStreamReadError\"");
  }
}

TEST(Exceptions, SysErrorText) {
  EXPECT_EQ(SysErrorText(ENOENT), u"No such file or directory");
  EXPECT_EQ(SysErrorText(EACCES), u"Permission denied");
  // Numbers the system does not know give an empty text, not a phrase such as "Unknown error".
  EXPECT_EQ(SysErrorText(99999), u"");
  EXPECT_EQ(SysErrorText(-1), u"");
}

TEST(Exceptions, RaiseOSErrorCarriesTheCode) {
  try {
    RaiseOSError(ENOENT);
    FAIL();
  } catch (const EOSError& E) {
    EXPECT_EQ(E.ErrorCode, ENOENT);
    EXPECT_EQ(E.Message(), u"System Error.  Code: 2.\r\nNo such file or directory");
  }
  try {
    RaiseOSError(0);  // a failure the system gave no code for
    FAIL();
  } catch (const EOSError& E) {
    EXPECT_EQ(E.ErrorCode, 0);
    EXPECT_EQ(E.Message(), u"A call to an OS function failed");
  }
}

TEST(Exceptions, ExceptionTextOfAnyInFlightException) {
  const struct {
    std::exception_ptr E;
    std::u16string Text;
  } Cases[] = {
      {nullptr, u""},
      {std::make_exception_ptr(EStreamReadError()), u"EStreamReadError: Ostrel Exception: \"EStreamReadError\""},
      {std::make_exception_ptr(EPlain()), u"EPlain: Ostrel Exception: \"EPlain\""},
      {std::make_exception_ptr(std::runtime_error("disk on fire")), u"runtime_error: disk on fire"},
      {std::make_exception_ptr(42), u"unknown exception"},
  };
  for (const auto& C : Cases) EXPECT_EQ(ExceptionText(C.E), C.Text) << ToUtf8(C.Text);
  // Inside a handler the exception being handled is found.
  try {
    throw EStreamError(u"given");
  } catch (...) {
    EXPECT_EQ(ExceptionText(CurrentExceptObject()), u"EStreamError: given");
  }
  EXPECT_EQ(CurrentExceptObject(), nullptr);
}

TEST(Exceptions, SetMessageReplacesTheTextOfWhat) {
  EStreamError E;
  // Asking for what() first makes sure that a text already handed out is not kept after
  // SetMessage.
  EXPECT_STREQ(E.what(), "Ostrel Exception: \"EStreamError\"");
  E.SetMessage(u"caf\u00E9");
  EXPECT_STREQ(E.what(), "caf\xC3\xA9");
}

TEST(Assertions, MessageNamesFileAndLine) {
  int Line = 0;
  try {
    // __LINE__ + 1 names the next line, so nothing may come between this statement and VYK_ASSERT.
    // The assignment is done before the throw, which lets the handler read it.
    Line = __LINE__ + 1;
    VYK_ASSERT(1 + 1 == 3, "sum is wrong");
    FAIL();
  } catch (const EAssertionFailed& E) {
    EXPECT_EQ(E.AssertText(), u"sum is wrong");
    EXPECT_EQ(E.Message(), u"sum is wrong (ExceptionsTest.cpp, line " + U16(std::to_string(Line)) + u")");
    EXPECT_EQ(E.SourceLine(), Line);
  }
  try {
    VYK_FAIL(u"");
  } catch (const EAssertionFailed& E) {
    EXPECT_EQ(E.AssertText(), u"Assertion failed");
    // rfind with position 0 can match only at the start, making this a prefix check that leaves
    // the line number open.
    EXPECT_EQ(E.Message().rfind(u"Assertion failed (ExceptionsTest.cpp, line ", 0), 0u);
  }
}
