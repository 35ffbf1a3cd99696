#pragma once
// File-handle functions over the global file API that turn failures into EFileError
// exceptions (FileError.h).
#include <cstdint>
#include <string>

#include "foundation/FileAPI.h"

// Opens Name (share modes have no meaning here); failure raises EFileOpenError whose
// message is Name.
THandle FileCreate(const std::u16string& Name, uint32_t Access, uint32_t Share, uint32_t Creation);
// The new position; failure raises EFileSeekError.
int64_t FileSeek(THandle Handle, int64_t Distance, uint32_t Method);
// Failure raises EFileError.
int64_t FileGetSize(THandle Handle);
// Ends the file at NewSize and keeps the position; failure raises EFileAccessError.
void FileTruncate(THandle Handle, int64_t NewSize);
// Ends the file at EndPos and moves to NewPos; failure raises EFileAccessError.
void FileTruncateAt(THandle Handle, int64_t EndPos, int64_t NewPos);
// Transfer Count bytes at Buffer + Offset and return the count moved; a failed call raises
// EFileReadError or EFileWriteError.
int32_t FileRead(THandle Handle, void* Buffer, int32_t Offset, int32_t Count);
int32_t FileWrite(THandle Handle, const void* Buffer, int32_t Offset, int32_t Count);
// Failure raises EFileAccessError.
void FileClose(THandle Handle);
