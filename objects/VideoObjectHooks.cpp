// The video kind in the object factory chain and the video answers of the main-image lookups.
#include <mutex>

#include "media/FrameSource.h"
#include "objects/ExtractorWrapper.h"
#include "objects/ObjectFactory.h"
#include "objects/VideoClip.h"
#include "objects/VykVideo.h"

namespace videohooks_impl {

TObjectFactoryFunc SavedVideoFactory = nullptr;
TFindFirstIndexedImageFunc SavedFirstIndexedImage = nullptr;
TFindIndexedImageFunc SavedIndexedImage = nullptr;

// The file name and, with a source, the frame size of a video that takes part in the macros.
void AnswerVideoImage(TVykVideo* Video, std::u16string& Name, TPoint& Size) {
  Name = Video->FileName();
  if (const TFrameSource* S = Video->Source()) Size = {S->Params.Width, S->Params.Height};
}

TVykObject* FindFirstIndexedVideo(TVykObject* Object, std::u16string& Name, TPoint& Size) {
  if (auto* Video = dynamic_cast<TVykVideo*>(Object); Video && Video->ImageIndex != ImageIndexNone) {
    AnswerVideoImage(Video, Name, Size);
    return Object;
  }
  return SavedFirstIndexedImage ? SavedFirstIndexedImage(Object, Name, Size) : nullptr;
}

TVykObject* FindIndexedVideo(TVykObject* Object, int32_t N, std::u16string& Name, TPoint& Size) {
  if (auto* Video = dynamic_cast<TVykVideo*>(Object); Video && Video->ImageIndex == N) {
    AnswerVideoImage(Video, Name, Size);
    return Object;
  }
  return SavedIndexedImage ? SavedIndexedImage(Object, N, Name, Size) : nullptr;
}

std::once_flag VideoHooksInstalled;

}  // namespace videohooks_impl

TRef<TVykObject> CreateVideoObject(TVykObjectType Kind, TVykObject* Parent, TVykObjectProps* Props) {
  using namespace videohooks_impl;
  if (Kind == pot_Video) return TVykObject::Create<TVykVideo>(Parent, Props);
  return SavedVideoFactory ? SavedVideoFactory(Kind, Parent, Props) : nullptr;
}

void InstallVideoObjects() {
  using namespace videohooks_impl;
  // Once per process: a chain that later kinds built on top stays as it is.
  std::call_once(VideoHooksInstalled, [] {
    SavedVideoFactory = ObjectFactoryHook;
    ObjectFactoryHook = &CreateVideoObject;
    SavedFirstIndexedImage = FindFirstIndexedImage;
    FindFirstIndexedImage = &FindFirstIndexedVideo;
    SavedIndexedImage = FindIndexedImage;
    FindIndexedImage = &FindIndexedVideo;
  });
}
