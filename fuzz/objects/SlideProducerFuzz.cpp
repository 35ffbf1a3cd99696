// Any bytes as a project file played through a slide producer: the show source over it, the
// producer with its own host over an empty file source, views of several sizes (fit and
// cover), the slides around a row of times, the containers of the indices around the show and
// its loops (built, timed and laid out), a slide cache following the times, the dialogs of
// the names the project holds, and the slides of its effect blocks. Besides crashes, leaks
// and undefined behaviour it catches slide searches that do not end or answer a range that is
// no range, and counts of dialogs or slides that make the work grow without bound.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "foundation/TextConv.h"
#include "imaging/Imaging.h"
#include "objects/DrawContainer.h"
#include "objects/Objects.h"
#include "objects/SlideCache.h"
#include "objects/SlideProducer.h"
#include "objects/VykDialog.h"
#include "objects/VykObject.h"
#include "show/FileAccessor.h"
#include "show/MappedFileSource.h"
#include "show/Show.h"
#include "show/SlideRandom.h"
#include "show/VykSource.h"

namespace {
namespace slideproducerfuzz {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

// Objects of every known kind as plain objects: the kinds have targets of their own.
class TProducerFuzzObject : public TVykObject {};

TRef<TVykObject> ProducerFuzzFactory(TVykObjectType Kind, TVykObject* Parent, TVykObjectProps* Props) {
  if (Kind == pot_Unknown) return nullptr;
  return TVykObject::Create<TProducerFuzzObject>(Parent, Props);
}

void CheckRange(TSlideProducer& P, double Time) {
  int32_t First = 0, Last = 0;
  P.FindSlideRange(Time, First, Last);
  Check(First >= -1 && (Last == First || Last == First + 1));
  if (P.Source->SlideCount() == 0) Check(First == -1 && Last == -1);
}

void ExerciseContainer(TDrawContainer* C) {
  if (!C->Slide) return;
  C->Slide->UpdateLayout(true);
  C->SetTime(C->Begin + 100);
  C->SetTime(C->End);
}

void Exercise(TVykSource* Source, TIniFile* Ini, uint8_t Mode) {
  auto P = MakeRef<TSlideProducer>(Source, false, TGetEffectResourceMethod());
  P->CurrentTiming = MakeRef<TTiming>();
  const TPoint Views[] = {{640, 360}, {0, 0}, {17, 1000}, {1001, 563}};
  for (const TPoint V : Views) {
    P->SetViewParams(V, (Mode & 1) ? 50.0f : 100.0f, 100.0f, (Mode & 2) != 0);
    const TRect R = P->CalcSlideRect(V);
    Check((Mode & 2) || (R.Left >= 0 && R.Top >= 0 && R.Right <= V.X && R.Bottom <= V.Y));
    TFloatPoint Size{};
    P->GetSlideSize(Size);
    Check(Size.X >= MinSlideWidth);
    Check(P->SlidePixelSize.X >= 0 && P->SlidePixelSize.X <= MaxSlidePixels);
    Check(P->SlidePixelSize.Y >= 0 && P->SlidePixelSize.Y <= MaxSlidePixels);
  }
  P->SetViewParams({320, 180}, 100, 100, (Mode & 2) != 0);

  const int32_t N = Source->SlideCount();
  TSlideInfo Info;
  std::vector<double> Times = {-1e300, -1073741824.0, -1, 0, 1, 1e9, 1e300, std::nan(""),
                               std::numeric_limits<double>::infinity(), 0};
  for (int32_t I = 0; I < std::min(N, 8); ++I) {
    Source->GetSlideTiming(I, Info);
    Times.insert(Times.end(), {Info.Start, Info.End, SlideInfoVisibleEnd(Info), Info.End + Source->ShowDuration()});
  }
  for (double T : Times) CheckRange(*P, T);

  // A slide cache following the first of those times: a few steps each, its items unique and
  // ascending.
  auto Cache = TSlideCache::Create(P.Get(), false, 1 + (Mode >> 2) % TSlideCache::MaxItems);
  for (size_t I = 0; I < Times.size() && I < 12; ++I) {
    for (int32_t Step = 0; Step < 4 && Cache->Process(Times[I]); ++Step) {
    }
    Check(Cache->Count() >= 1 && Cache->Count() <= TSlideCache::MaxItems);
    for (int32_t K = 1; K < Cache->Count(); ++K) Check(Cache->Item(K - 1)->Index < Cache->Item(K)->Index);
  }
  Cache = nullptr;

  std::vector<int32_t> Indices = {-1, -2, 0, 1, 2};
  if (N > 0) Indices.insert(Indices.end(), {N - 1, N, 2 * N + 1, std::numeric_limits<int32_t>::max()});
  for (int32_t I : Indices) {
    TRef<TDrawContainer> C = P->Produce(I);
    Check(C && C->Index == I);
    ExerciseContainer(C.Get());
  }

  // The dialogs the project names, and every section as an effect slide's block.
  std::vector<std::u16string> Names = {u"help", u"prices", u"", u"Help"};
  for (int32_t I = 0; I < Ini->Sections()->GetCount() && I < 16; ++I) {
    TIniSection* S = Ini->Sections()->GetSection(I);
    const std::u16string Key = TIniItem::GetKey(S);
    if (Key.size() > 7) Names.push_back(Key.substr(7));
    if (I < 4) {
      TRef<TVykSlide> Effect = P->ProduceEffectSlide(S);
      Effect->UpdateLayout(true);
      Effect->SetTime(500, true);
    }
  }
  if (TIniSection* Main = Source->MainSection()) {
    int32_t Seen = 0;
    for (TIniItem* Item : Main->Items())
      if (Item->IsKeyItem() && Seen++ < 16) Names.push_back(TIniItem::GetString(Item));
  }
  for (const std::u16string& Name : Names) {
    TRef<TVykDialog> D = P->ProduceDialog(Name);
    if (!D) continue;
    D->Fade = 50;
    D->UpdateLayout(true);
    D->SetTime(250, true);
  }
}

}  // namespace slideproducerfuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace slideproducerfuzz;
  static const bool Ready = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    InitializeObjects();
    ObjectFactoryHook = &ProducerFuzzFactory;
    return true;
  }();
  (void)Ready;
  auto Stream = MakeRef<TMemoryStream>();
  if (Size > 0) Stream->WriteBuf(Data, static_cast<int32_t>(Size) - 1, static_cast<int32_t>(Size));
  Stream->SetPosition(0);
  auto Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromStream(Stream.Get())) return 0;
  auto Files = MakeRef<TMappedFileSource>();
  auto Accessor = MakeRef<TFileAccessor>(Files.Get());
  try {
    auto Source = MakeRef<TVykSource>(Accessor.Get(), Ini.Get(), false);
    Exercise(Source.Get(), Ini.Get(), Size > 0 ? Data[Size - 1] : 0);
  } catch (const EAssertionFailed& E) {
    // Slide times that do not fit together make a damaged show, read soundly: no assertion.
    std::fprintf(stderr, "%s\n", ToUtf8(E.Message()).c_str());
    std::abort();
  }
  FinalizeSlideRandom();
  return 0;
}
