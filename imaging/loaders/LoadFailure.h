#pragma once
// The log line of an image loader that could not load a file: "<Format> <FileName>: <Reason>",
// so that a picture missing from a show comes with the reason.
#include <string>

// Logs Reason for FileName.
void LogLoadFailure(const std::u16string& Format, const std::u16string& FileName, const std::u16string& Reason);
// Logs the text of the exception being handled (call it inside a catch block).
void LogLoadException(const std::u16string& Format, const std::u16string& FileName);
