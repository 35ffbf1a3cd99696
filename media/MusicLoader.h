#pragma once
// TMusicLoader: the thread that opens the show's sounds. The music player posts it channel
// requests (message 1); it creates each channel through the audio player, shortens the
// request's end to the sound's end and posts the request back (message 2), and releases
// requests the player is done with (message 3) so that freeing and fading out never hold up
// the player. It also opens the audio player's files through the show's file accessor, and,
// when no sound device plays them, opens each of the show's sounds once (message 4) so that
// a file that is missing or cannot be decoded is logged all the same.
#include <string>
#include <unordered_set>
#include <vector>

#include "appframe/VykThread.h"
#include "foundation/Ref.h"
#include "media/MusicPlayer.h"
#include "media/VykChannel.h"
#include "show/FileAccessor.h"

// Loads and releases channel requests as they come: between them its thread sleeps on its
// mailbox, without a time-out.
class TMusicLoader : public TVykThread {
 public:
  // Accessor is required (assertion); none of the three is owned. With an audio player, its
  // files open through OpenMusicStream.
  TMusicLoader(TFileAccessor* Accessor, TMusicPlayer* AudioPlayer, TThreadEventList* PlayerMailbox);
  void Dispose() override;

  // "LoadFromDisk:" + a path opens that disk file (also in a packed show); any other name
  // opens through the accessor. Nil when it cannot be opened.
  TRef<TStream> OpenMusicStream(const std::u16string& FileName);
  // Opens each sound of Names once (each file of a composite description) and lets it go; a
  // file that cannot be opened or decoded is logged with its name. Stops when the thread is
  // asked to end.
  void ProbeFiles(const std::vector<std::u16string>& Names);
  // Descriptions nested deeper than this inside a probed one are not followed (logged).
  static constexpr int32_t MaxProbeDepth = 8;

  TMusicPlayer* AudioPlayer;
  TThreadEventList* PlayerMailbox;
  TFileAccessor* Accessor;

 protected:
  // Serves the mailbox, then sleeps until the next message (or the close).
  void Step() override;
  void HandleEvent(TThreadEventList* Sender, int32_t Id, TRefObject* Param, bool& Handled) override;

 private:
  void LoadChannel(TVykChannel* C);
  // One name of ProbeFiles, Depth descriptions deep; Seen: the names probed so far.
  void ProbeFile(const std::u16string& FileName, int32_t Depth, std::unordered_set<std::u16string>& Seen);
};

// The prefix of names read from a disk file whatever the show's file source.
inline constexpr std::u16string_view LoadFromDiskPrefix = u"LoadFromDisk:";

// The parameter of mmProbeFiles: the names of a show's sounds (files or composite descriptions).
class TMusicFileList : public TRefObject {
 public:
  explicit TMusicFileList(std::vector<std::u16string> Names) : Names(std::move(Names)) {}
  std::vector<std::u16string> Names;
};
