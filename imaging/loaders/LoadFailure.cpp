/*
 * Assembles one log line from format, file name and reason; the exception variant obtains its
 * reason from the exception currently being caught.
 */
#include "imaging/loaders/LoadFailure.h"

#include <exception>

#include "foundation/Exceptions.h"
#include "foundation/Log.h"

void LogLoadFailure(const std::u16string& Format, const std::u16string& FileName, const std::u16string& Reason) {
  GetLog()->Log(Format + u" " + FileName + u": " + Reason);
}

void LogLoadException(const std::u16string& Format, const std::u16string& FileName) {
  LogLoadFailure(Format, FileName, ExceptionText(std::current_exception()));
}
