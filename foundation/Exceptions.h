#pragma once
// The program's exception base: the general exception with a UTF-16 message, the common
// base with its default text, the operating-system error and the system's error texts.
#include <exception>
#include <string>

// General exception: a message text. Base of every exception the program raises.
class Exception : public std::exception {
 public:
  Exception() = default;
  explicit Exception(std::u16string Message);
  ~Exception() override = default;

  // The message; classes with a default text build it on first use.
  const std::u16string& Message() const;
  void SetMessage(std::u16string Message);
  // The class name as written in the source, for example "EStreamReadError".
  std::u16string ClassName() const;
  const char* what() const noexcept override;

 protected:
  // Called once, on first access, when no message was given to the constructor.
  virtual void SetDefaultMessage() {}
  void MarkDefaultPending() { FDefaultPending = true; }

  mutable std::u16string FMessage;

 private:
  mutable bool FDefaultPending = false;
  mutable std::string FWhat;
};

// Base of the program's own exception classes. Created without a message it carries
// "Ostrel Exception: \"<ClassName>\"" (or a descendant's own default text).
class TCommonException : public Exception {
 public:
  TCommonException() { MarkDefaultPending(); }
  explicit TCommonException(std::u16string Message) : Exception(std::move(Message)) {}

 protected:
  void SetDefaultMessage() override;
};

// An operating-system call failed: the system error code and its text.
class EOSError : public Exception {
 public:
  EOSError(int Code, std::u16string Message) : Exception(std::move(Message)), ErrorCode(Code) {}
  int ErrorCode;
};

// The system's message text for an error code; empty when the system has none.
std::u16string SysErrorText(int Code);
// Raises EOSError for the calling thread's last system error (errno).
[[noreturn]] void RaiseOSError();
[[noreturn]] void RaiseOSError(int Code);
// The exception being handled on this thread, or null when none.
std::exception_ptr CurrentExceptObject();
// Text of an in-flight exception of any type, for logs.
std::u16string ExceptionText(const std::exception_ptr& E);
