#pragma once
// Icons for audio files: the loader registered for the audio extensions never reads the file;
// it answers a 256 x 256 picture of music notes with the file's extension written on it in
// capitals. All files of one extension share one store while any of them is held; the
// picture is composed when the store's level 0 is first asked for. The text is written
// through the text producer of imaging/VectorText.h; until text rendering installs it the
// icon is the picture alone.
#include <cstdint>
#include <string>

#include "imaging/Image.h"
#include "imaging/SysBitmap.h"
#include "imaging/SysBitmapStore.h"

// The store of the icon of one extension.
class TMusIcoStore : public TSysBitmapStore {
 public:
  // A 256 x 256 "A8R8G8B8" store for FileName that keeps Note (the picture, not nil) alive.
  TMusIcoStore(std::u16string FileName, TImage* Note, const TLevelHookFactory& LevelHookFactory);
  // Empties its slot of the cache and lets go of the picture and the composed bitmap.
  void Dispose() override;

  // Level 0: the composed picture, which the store keeps; other levels: none (halved).
  void GetSourceLevel(TMipLevel& Result, int32_t Level) override;
  // Its place in the cache; -1 once another store took the place over.
  int32_t Slot() const { return FSlot; }
  // The extension in capitals without its dot ("MP3").
  std::u16string ExtensionText() const;

 private:
  friend TRef<TBitmapStore> MusIconLoader(TStream*, const std::u16string&, bool, const TLevelHookFactory&);
  friend void MusIconClearCache();
  TRef<TSysBitmap> Compose();

  int32_t FSlot = -1;
  TRef<TImage> FNote;
  TRef<TSysBitmap> FComposed;
};

// The loader callback: the shared store of FileName's extension, made when there is none. A
// name without an extension is declined (nil), so that other images without a name are not
// taken for audio files. The stream is never read; with OwnsStream it is released.
TRef<TBitmapStore> MusIconLoader(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                                 const TLevelHookFactory& LevelHookFactory);
// Forgets every store and the picture (stores still held keep working).
void MusIconClearCache();
// Registers MusIconLoader for "mp3", "wma", "ogg", "wav", "m4a" and "flac".
void InitializeSysMusIcoLoader();
