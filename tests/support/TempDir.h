#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when
// the object goes.
#include <string>

class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& Path() const { return FPath; }
  // Path of Name inside the folder.
  std::string File(const std::string& Name) const { return FPath + "/" + Name; }
  // Writes Bytes to Name inside the folder and returns its path.
  std::string Write(const std::string& Name, const std::string& Bytes) const;
  // The whole content of a file, or an empty string when it cannot be read.
  static std::string Read(const std::string& Path);

 private:
  std::string FPath;
};
