#pragma once
// TFFLoader: loads FFmpeg's shared libraries at run time (dlopen by soname, or from a folder)
// and binds the program's FFmpeg functions (media/FFBindings.h) from one table per library.
// Libraries are loaded at most once and never unloaded.
#include <array>
#include <cstdint>
#include <string>

#include "foundation/Lib.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"

// The libraries the loader knows; the ordinal is the bit of a load mask.
enum class TLibrary : uint8_t {
  avUtil, swScale, swResample, avCodec, avFormat, avFilter, avDevice, myUtil, SDL2, libSoundTouch, libMFX
};
constexpr int32_t LibraryCount = 11;
using TLibraryMask = uint16_t;

// Binds one library's functions from its loaded file; false (logged) when a required name is
// missing or the library's version is not the one of the installed headers.
using TBindProc = bool (*)(const std::u16string& FileName, const TLib& Lib);

// One row of the loader's table.
struct TLibInfo {
  TRef<TLib> Module;  // set once loaded and bound
  std::u16string BaseName;
  int32_t MajorVersion = 0;
  TBindProc BindProc = nullptr;
  std::u16string ExtraName;  // loaded just before this library, when set
  int32_t ExtraVersion = 0;
};

// The loader and its table of libraries.
class TFFLoader : public TRefObject {
 public:
  TFFLoader();
  // Loads and binds, in ordinal order, the libraries of Mask that are not loaded yet; false at
  // the first library that does not load or bind (those before it stay loaded and bound).
  bool Load(TLibraryMask Mask);
  // Loads Path (no macro expansion); null when it does not load. Kept for the process's life.
  virtual TRef<TLib> LoadLib(const std::u16string& Path);

  std::array<TLibInfo, LibraryCount> Libraries;
  // Folder of the library files; empty loads by soname from the system's library path.
  std::u16string Folder;
};

// "lib" + BaseName + ".so." + Version; empty for an empty BaseName.
std::u16string LibFileName(const std::u16string& BaseName, int32_t Version);

// The process's loader (made on first use, never freed).
TFFLoader& FFLoader();

// Mask bit of one library.
constexpr TLibraryMask LibraryBit(TLibrary L) { return static_cast<TLibraryMask>(1u << static_cast<unsigned>(L)); }
