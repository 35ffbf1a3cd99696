/*
 * Keeps a video clip of the project in step with its node in the Tracks section. Construction
 * joins the wrapper's clip list and then loads the node's values; the setters change a field or
 * the wrapper and then call Save, which looks the node up again. Without a node the change lives
 * in the object alone. The limits for start and duration come from the wrapper's current source.
 */
#include "objects/VideoClip.h"

#include <cmath>

#include "foundation/IniFile.h"
#include "foundation/List.h"
#include "foundation/NumberText.h"
#include "media/FrameSource.h"
#include "objects/ExtractorWrapper.h"
#include "objects/VykSlideHost.h"
#include "show/VykUtils.h"

namespace videoclip_impl {

// A number key; a value that is no finite number reads as Default.
double ClipNumber(const TIniList* Node, std::u16string_view Key, double Default) {
  const double V = TIniItem::GetFloat(TIniList::FindItem(Node, Key), Default);
  return std::isfinite(V) ? V : Default;
}

}  // namespace videoclip_impl

double VideoSourceDuration(const TFrameSource* Source) {
  if (!Source) return 0;
  const double Rate = Source->Params.FrameRate;
  // Written as a negated test so that a NaN rate is refused too. 250 frames at 25 per second give
  // 10000 ms.
  if (!(Rate > 0) || !std::isfinite(Rate)) return 0;
  const double D = Source->Params.FrameCount / Rate * 1000.0;
  return std::isfinite(D) && D > 0 ? D : 0;
}

TVideoClip2::TVideoClip2(TExtractorWrapper* AWrapper, TVykSlideHost* AHost) : Host(AHost), Wrapper(ShareRef(AWrapper)) {
  if (Wrapper && Wrapper->Clips) Wrapper->Clips->Add(this);
  Load();
}

void TVideoClip2::Dispose() {
  // The list holds a plain pointer, so the clip must leave it while the wrapper is still
  // referenced; otherwise the list would keep a dangling link.
  if (Wrapper && Wrapper->Clips) Wrapper->Clips->Remove(this);
  Wrapper = nullptr;
  TRefObject::Dispose();
}

TIniObject* TVideoClip2::FindNode() const {
  if (!Host || !Host->FindSection || !Wrapper) return nullptr;
  return FindVideoClipNode(Host->FindSection(u"Tracks"), Wrapper->Guid);
}

void TVideoClip2::Load() {
  using videoclip_impl::ClipNumber;
  TIniObject* Node = FindNode();
  // A node is found only when both Host and Wrapper are set, so the code below uses them
  // unchecked.
  if (!Node) return;
  Wrapper->LoadFromDisk = TIniItem::GetBool(TIniList::FindItem(Node, u"LoadFromDisk"), false);
  // The file is set before the timing: the timing is checked against its source.
  Wrapper->SetFileName(TIniItem::GetString(TIniList::FindItem(Node, u"FileName")));
  Duration = ClipNumber(Node, u"Duration", 0);
  StartVideoTime = ClipNumber(Node, u"StartVideoTime", 0);
  StartVykTime = ClipNumber(Node, u"StartVYKTime", 0);
  FpsMultiplier = ClipNumber(Node, u"FPSMultiplier", 1);
  ClipCaption = TIniItem::GetString(TIniList::FindItem(Node, u"ClipCaption"));
  StartSlideIdx = TIniItem::GetInt(TIniList::FindItem(Node, u"StartSlideIdx"), 0);
  Mute = TIniItem::GetBool(TIniList::FindItem(Node, u"Mute"), false);
  MasterID = TIniItem::GetString(TIniList::FindItem(Node, u"MasterID"));
  // Cleared first, so that a reload with index 0 does not keep an earlier slide's start. Index 3
  // reads the key opt_synchpos3.
  SlideStart = 0;
  if (StartSlideIdx != 0 && Host->FindSection)
    SlideStart = ClipNumber(Host->FindSection(u"Times"), u"opt_synchpos" + IntToStr(StartSlideIdx), 0);
}

void TVideoClip2::SetFileName(const std::u16string& Name) {
  if (!Wrapper) return;
  Wrapper->SetFileName(Name);
  // The range the timing must lie in comes from the new source.
  SetStartVideoTime(StartVideoTime);
  SetDuration(Duration);
  Save();
}

void TVideoClip2::SetLoadFromDisk(bool Value) {
  if (!Wrapper) return;
  Wrapper->LoadFromDisk = Value;
  Save();
}

void TVideoClip2::SetDuration(double D) {
  const double Full = VideoSourceDuration(Wrapper ? Wrapper->Source.Get() : nullptr);
  // NaN passes both comparisons, hence the finite test. With a 10000 ms source, 12000 becomes
  // 10000 and 0 stays 0; without a source the result is 0.
  Duration = (D < 0 || D > Full || !std::isfinite(D)) ? Full : D;
  Save();
}

void TVideoClip2::SetStartVideoTime(double S) {
  const double Full = VideoSourceDuration(Wrapper ? Wrapper->Source.Get() : nullptr);
  // Too large a start goes back to the beginning, not to the end: with a 10000 ms source, 12000
  // becomes 0.
  StartVideoTime = (S < 0 || S > Full || !std::isfinite(S)) ? 0 : S;
  Save();
}

void TVideoClip2::Save() {
  TIniObject* Node = FindNode();
  if (!Node) return;
  TIniItem::SetString(Node->ForceItem(u"FileName"), Wrapper->FileName);
  TIniItem::SetFloat(Node->ForceItem(u"Duration"), Duration);
  TIniItem::SetFloat(Node->ForceItem(u"StartVideoTime"), StartVideoTime);
  TIniItem::SetFloat(Node->ForceItem(u"StartVYKTime"), StartVykTime);
  TIniItem::SetFloat(Node->ForceItem(u"FPSMultiplier"), FpsMultiplier);
  TIniItem::SetBool(Node->ForceItem(u"LoadFromDisk"), Wrapper->LoadFromDisk);
  TIniItem::SetString(Node->ForceItem(u"ClipCaption"), ClipCaption);
  TIniItem::SetBool(Node->ForceItem(u"Mute"), Mute);
  TIniItem::SetString(Node->ForceItem(u"ClipGUID"), Wrapper->Guid);
}
