#include "media/MusicLoader.h"

#include <exception>

#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/TextConv.h"
#include "media/AudioSourceFactory.h"
#include "media/CompositeParams.h"

TMusicLoader::TMusicLoader(TFileAccessor* Accessor, TMusicPlayer* AudioPlayer, TThreadEventList* PlayerMailbox)
    : TVykThread(u"MusicLoader"), AudioPlayer(AudioPlayer), PlayerMailbox(PlayerMailbox), Accessor(Accessor) {
  VYK_ASSERT(Accessor != nullptr, "TMusicLoader: no file accessor");
  if (AudioPlayer) AudioPlayer->SetOnOpenStream([this](const std::u16string& Name) { return OpenMusicStream(Name); });
}

void TMusicLoader::Dispose() {
  // The thread goes first: it may be loading through the audio player right now.
  TerminateAndWait();
  if (AudioPlayer) AudioPlayer->SetOnOpenStream(nullptr);
  TVykThread::Dispose();
}

TRef<TStream> TMusicLoader::OpenMusicStream(const std::u16string& FileName) {
  if (FileName.size() >= LoadFromDiskPrefix.size() &&
      std::u16string_view(FileName).substr(0, LoadFromDiskPrefix.size()) == LoadFromDiskPrefix)
    return Accessor->OpenDiskFile(FileName.substr(LoadFromDiskPrefix.size()));
  return Accessor->OpenStream(FileName);
}

void TMusicLoader::ProbeFiles(const std::vector<std::u16string>& Names) {
  std::unordered_set<std::u16string> Seen;
  for (const std::u16string& Name : Names) {
    if (Terminated()) return;
    try {
      ProbeFile(Name, 0, Seen);
    } catch (const std::exception& E) {
      GetLog()->Log(u"Music loader: " + Name + u": " + FromUtf8(E.what()));
    }
  }
}

void TMusicLoader::ProbeFile(const std::u16string& FileName, int32_t Depth, std::unordered_set<std::u16string>& Seen) {
  // A file named again (by several slides or items) is opened once.
  if (FileName.empty() || Terminated() || !Seen.insert(FileName).second) return;
  if (IsCompositeText(FileName)) {
    if (Depth >= MaxProbeDepth) {
      GetLog()->Log(u"Music loader: a sound description nested too deeply is not opened");
      return;
    }
    auto Params = MakeRef<TCompositeParams>();
    if (!Params->LoadFromText(FileName)) return;
    // An item may be a description itself, a shorter text inside this one.
    for (int32_t I = 0; I < Params->Count(); ++I) ProbeFile(Params->GetItem(I)->FileName, Depth + 1, Seen);
    return;
  }
  // Logged by name when it cannot be opened or decoded; released at once.
  CreateAudioSourceFromFile(FileName, 0, [this](const std::u16string& Name) { return OpenMusicStream(Name); });
}

void TMusicLoader::Step() {
  Mailbox()->ProcessMessages();
  Mailbox()->WaitForMessage(InfiniteWait);
}

void TMusicLoader::LoadChannel(TVykChannel* C) {
  if (C->OwnerId.load() >= 0 && AudioPlayer) {
    try {
      C->Channel = AudioPlayer->CreateChannel(C->FileName, C->StartMs);
    } catch (const std::exception& E) {
      // Reported like a sound that cannot be opened: the owner still gets its request back.
      GetLog()->Log(u"Music loader: " + FromUtf8(E.what()));
      C->Channel = nullptr;
    }
    if (!C->Channel) GetLog()->Log(u"+++++++++++++++++++ Channel Create ERROR");
  }
  if (C->Channel) {
    const double End = static_cast<double>(C->Channel->GetDuration()) - C->StartMs + C->StartTime;
    if (End < C->EndTime) C->EndTime = End;
  }
  // Back to the player in every case (a closed mailbox frees the new container).
  PlayerMailbox->Post(mmChannelLoaded, new TChannelContainer(C));
}

void TMusicLoader::HandleEvent(TThreadEventList*, int32_t Id, TRefObject* Param, bool& Handled) {
  if (Id == mmLoadChannel) {
    Handled = true;
    auto* Container = static_cast<TChannelContainer*>(Param);
    if (Container && Container->Channel) LoadChannel(Container->Channel.Get());
  } else if (Id == mmReleaseChannel) {
    Handled = true;
    auto* Container = static_cast<TChannelContainer*>(Param);
    if (Container) Container->Channel = nullptr;  // freed here when it was the last reference
  } else if (Id == mmProbeFiles) {
    Handled = true;
    if (auto* List = static_cast<TMusicFileList*>(Param)) ProbeFiles(List->Names);
  }
}
