/*
 * Carries exception messages as UTF-16 and turns errno codes and in-flight exceptions into text. A
 * default message is built at the first Message call rather than in the constructor, because only
 * then does the object have its final class for SetDefaultMessage and ClassName to see.
 */
#include "foundation/Exceptions.h"

#include <cerrno>
#include <cstring>

#include "foundation/ClassName.h"
#include "foundation/TextConv.h"

Exception::Exception(std::u16string Message) : FMessage(std::move(Message)) {}

const std::u16string& Exception::Message() const {
  if (FDefaultPending) {
    // Cleared first, so that a SetDefaultMessage that asks for Message does not call itself again.
    FDefaultPending = false;
    const_cast<Exception*>(this)->SetDefaultMessage();
  }
  return FMessage;
}

void Exception::SetMessage(std::u16string Message) {
  FDefaultPending = false;
  FMessage = std::move(Message);
  FWhat.clear();
}

std::u16string Exception::ClassName() const { return DemangledClassName(typeid(*this)); }

const char* Exception::what() const noexcept {
  try {
    // Held in a member so the pointer outlives the call; the next what() rebuilds it and may
    // invalidate earlier pointers.
    FWhat = ToUtf8(Message());
    return FWhat.c_str();
  } catch (...) {
    return "exception (no memory for its text)";
  }
}

void TCommonException::SetDefaultMessage() {
  FMessage = u"Ostrel Exception: \"" + ClassName() + u"\"";
}

std::u16string SysErrorText(int Code) {
  // glibc invents "Unknown error N" for codes it has no message for; those give no text.
  if (strerrorname_np(Code) == nullptr) return {};
  char Buf[256];
  // The GNU strerror_r may return a fixed string and leave Buf untouched.
  const char* Text = strerror_r(Code, Buf, sizeof Buf);
  std::u16string Result = FromUtf8(Text ? Text : "");
  while (!Result.empty() && (Result.back() == u'\n' || Result.back() == u'\r')) Result.pop_back();
  return Result;
}

void RaiseOSError(int Code) {
  if (Code == 0) throw EOSError(0, u"A call to an OS function failed");
  throw EOSError(Code, u"System Error.  Code: " + U16(std::to_string(Code)) + u".\r\n" +
                           SysErrorText(Code));
}

void RaiseOSError() { RaiseOSError(errno); }

std::exception_ptr CurrentExceptObject() { return std::current_exception(); }

std::u16string ExceptionText(const std::exception_ptr& E) {
  if (!E) return {};
  try {
    // Rethrowing recovers the type; Exception is caught first because it is itself a
    // std::exception.
    std::rethrow_exception(E);
  } catch (const Exception& X) {
    return X.ClassName() + u": " + X.Message();
  } catch (const std::exception& X) {
    return DemangledClassName(typeid(X)) + u": " + FromUtf8(X.what());
  } catch (...) {
    return u"unknown exception";
  }
}
