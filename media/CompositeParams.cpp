/*
 * Converts a track description between its one-line text and an object tree of items and
 * envelopes. Reading takes two passes: LoadFromText cuts joined text into parts and rewrites their
 * items, renumbered and shifted in time, into one merged document, then fills the object from that
 * document. Items live in sections 0, 1, 2 and so on, envelope points in sections such as
 * Vol_3_0_2 (item 3, envelope 0, point 2). These numbers must run without gaps, because reading
 * stops at the first missing one. Times are in ms, and volumes are in thousandths once
 * SetVolumeText has converted its own units.
 */
#include "media/CompositeParams.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/ByteString.h"
#include "foundation/IniFile.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/TextConv.h"

namespace {
namespace composite_params {

const std::u16string MainSection = u"Main";
const std::u16string MainVolumeSection = u"MainVolume";

int32_t ClampInt32(int64_t V) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// NaN gives 0, and the clamp comes before the cast because converting an out-of-range double to an
// integer is undefined. Halves go to the even neighbour in the default rounding mode: 2.5 gives 2.
int32_t RoundToInt32(double X) {
  if (!(X == X)) return 0;
  X = std::clamp(X, -2147483648.0, 2147483647.0);
  return static_cast<int32_t>(std::nearbyint(X));
}

// Piece as a decimal integer (spaces around it allowed); 0 when it is not one.
int32_t PieceToInt(std::u16string_view S) {
  while (!S.empty() && S.front() == u' ') S.remove_prefix(1);
  while (!S.empty() && S.back() == u' ') S.remove_suffix(1);
  bool Negative = false;
  if (!S.empty() && (S.front() == u'-' || S.front() == u'+')) {
    Negative = S.front() == u'-';
    S.remove_prefix(1);
  }
  // Ten digits hold any int32_t, and ten nines still fit in the int64_t sum, so the range check
  // after the loop sees the true value.
  if (S.empty() || S.size() > 10) return 0;
  int64_t V = 0;
  for (char16_t C : S) {
    if (C < u'0' || C > u'9') return 0;
    V = V * 10 + (C - u'0');
  }
  if (Negative) V = -V;
  if (V < std::numeric_limits<int32_t>::min() || V > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(V);
}

// Where the top-level part that begins at From (just after its identifier) ends: at the next
// identifier of the escaped document, or at the end of the text. An identifier right after a
// key's '=' begins a nested description (an item's "FileName"), which runs to the end of its
// line (the next escaped line break): identifiers inside it never end the part. Any other
// identifier does, whether a line break comes before it or not.
size_t PartEnd(std::u16string_view Text, size_t From) {
  const size_t N = Text.size();
  const size_t IdLen = CompositeTextId.size();
  bool Nested = false;
  size_t I = From;
  while (I < N) {
    // An identifier after '=' is the value of a key and starts a nested description; one met
    // outside a nested description starts the next joined part.
    if (Text.compare(I, IdLen, CompositeTextId) == 0) {
      if (I > From && Text[I - 1] == u'=') Nested = true;
      else if (!Nested) return I;
      I += IdLen;
    } else if (Text[I] == u'\\' && I + 1 < N) {
      if (Text[I + 1] == u'n') Nested = false;
      // Stepping over both characters keeps an escaped backslash followed by the letter n from
      // being taken for a line break. The line breaks inside a nested description are escaped
      // twice, so they don't end it here.
      I += 2;
    } else {
      ++I;
    }
  }
  return N;
}

std::u16string Num(int64_t N) { return IntToStr(N); }

}  // namespace composite_params
}  // namespace

bool IsCompositeText(std::u16string_view Text) {
  // substr stops at the end of the text, so a text shorter than the identifier just compares
  // unequal.
  return !Text.empty() && Text.substr(0, CompositeTextId.size()) == CompositeTextId;
}

// ---- TVolumeParams

void TVolumeParams::Load(TIniFile* Doc, const std::u16string& Section) {
  FItems.clear();
  for (int32_t N = 0;; ++N) {
    const std::u16string Name = Section + u"_" + composite_params::Num(N);
    const TIniSection* S = Doc->FindSection(Name);
    if (!S) break;
    const int32_t Volume = Doc->ReadInteger(Name, u"1", -1);
    // A missing volume reads as -1 and ends the envelope, while a missing time also reads as -1
    // but the point is kept.
    if (Volume < 0) break;
    AddItem(Doc->ReadInteger(Name, u"0", -1), Volume);
  }
}

void TVolumeParams::Save(TIniFile* Doc, const std::u16string& Section) const {
  for (size_t N = 0; N < FItems.size(); ++N) {
    const std::u16string Name = Section + u"_" + composite_params::Num(static_cast<int64_t>(N));
    Doc->WriteInteger(Name, u"0", FItems[N]->Time);
    Doc->WriteInteger(Name, u"1", FItems[N]->Volume);
  }
}

TVolumeItem* TVolumeParams::AddItem(int32_t Time, int32_t Volume) {
  FItems.push_back(MakeRef<TVolumeItem>(Time, Volume));
  return FItems.back().Get();
}

void TVolumeParams::GetPoints(std::vector<std::pair<float, float>>& Points, int32_t Divisor) const {
  Points.clear();
  // With Divisor 1000 a stored 500 becomes 0.5; a divisor of 1, 0 or less leaves volumes as stored
  // and never divides by zero.
  const float Factor = Divisor >= 2 ? 1.0f / static_cast<float>(Divisor) : 1.0f;
  for (const auto& It : FItems)
    Points.emplace_back(static_cast<float>(It->Time), static_cast<float>(It->Volume) * Factor);
}

// ---- TVolumeParamsList

bool TVolumeParamsList::Load(TIniFile* Doc, const std::u16string& Section) {
  Clear();
  const int32_t Count = Doc->ReadInteger(Section, u"FadeCount", 0);
  if (Count < 0 || Count > MaxFadeCount) {
    DebugOut(u"Composite description: section " + Section + u" declares " + composite_params::Num(Count) +
             u" envelopes, refused (0 to 1000000 allowed)");
    return false;
  }
  for (int32_t J = 0; J < Count; ++J) {
    auto P = MakeRef<TVolumeParams>();
    P->Load(Doc, u"Vol_" + Section + u"_" + composite_params::Num(J));
    // An envelope without points changes nothing and no writer makes one: the count is a
    // file's claim, so the first empty envelope ends the list instead of a million lookups.
    if (P->Count() == 0) break;
    FList.push_back(std::move(P));
  }
  return true;
}

void TVolumeParamsList::Save(TIniFile* Doc, const std::u16string& Section) const {
  Doc->WriteInteger(Section, u"FadeCount", Count());
  for (size_t J = 0; J < FList.size(); ++J)
    FList[J]->Save(Doc, u"Vol_" + Section + u"_" + composite_params::Num(static_cast<int64_t>(J)));
}

TVolumeParams* TVolumeParamsList::AddParams() {
  FList.push_back(MakeRef<TVolumeParams>());
  return FList.back().Get();
}

// ---- TCompositeItem

TCompositeItem::TCompositeItem() : Fades(MakeRef<TVolumeParamsList>(1)) {}

// False also tells the loops in LoadFromText that the items are finished, so an item without a
// file name or with a refused envelope count hides those numbered after it.
bool TCompositeItem::Load(TIniFile* Doc, int32_t Index) {
  const std::u16string Section = composite_params::Num(Index);
  if (!Doc->FindSection(Section)) return false;
  FileName = Doc->ReadString(Section, u"FileName", u"");
  if (FileName.empty()) return false;
  TimeLine = Doc->ReadInteger(Section, u"TimeLine", 0);
  BeginTime = Doc->ReadInteger(Section, u"BeginTime", 0);
  Duration = Doc->ReadInteger(Section, u"Duration", 0);
  return Fades->Load(Doc, Section);
}

void TCompositeItem::Save(TIniFile* Doc, int32_t Index, int32_t Shift) const {
  const std::u16string Section = composite_params::Num(Index);
  Doc->WriteString(Section, u"FileName", FileName);
  // The sum is made in 64 bits and then limited, so a late item on a long joined track stays at
  // the int32_t limit instead of overflowing.
  Doc->WriteInteger(Section, u"TimeLine", composite_params::ClampInt32(int64_t{TimeLine} + Shift));
  Doc->WriteInteger(Section, u"BeginTime", BeginTime);
  Doc->WriteInteger(Section, u"Duration", Duration);
  Fades->Save(Doc, Section);
}

// Duration must be set before the call, since points are cut against it. Pieces without a colon
// are skipped, and a number that can't be read counts as 0.
void TCompositeItem::SetVolumeText(std::u16string_view Text, int32_t Shift) {
  using namespace composite_params;
  TVolumeParams* Env = nullptr;
  int64_t LastTime = -1;
  bool HavePrev = false, Finished = false;
  int32_t PrevTime = 0, PrevVolume = 0;
  auto Add = [&](int32_t Time, int32_t Volume) {
    if (Finished) return;
    if (Time >= Duration) {
      // The envelope ends at the item's end, with the volume the line has there.
      int32_t V = Volume;
      if (HavePrev) {
        // The volume is interpolated between the previous point and the one past the end. With
        // Duration 1000, points (500, 1000) and (1500, 0) give 1000 - 1000 * 500 / 1000 = 500,
        // stored at time 1000. Without a previous point the volume is taken unchanged.
        V = PrevVolume;
        if (Time > PrevTime && Duration >= PrevTime)
          V = RoundToInt32(PrevVolume + (static_cast<double>(Volume) - PrevVolume) * (static_cast<double>(Duration) - PrevTime) /
                                            (static_cast<double>(Time) - PrevTime));
      }
      Time = Duration;
      Volume = V;
      // Later points would lie beyond the item's end, so they are dropped.
      Finished = true;
    } else {
      HavePrev = true;
      PrevTime = Time;
      PrevVolume = Volume;
    }
    // Created with the first point, so text that yields no points adds no envelope.
    if (!Env) Env = Fades->AddParams();
    Env->AddItem(Time, Volume);
  };
  size_t Pos = 0;
  // The last piece moves Pos to one past the size, which ends the loop; empty text makes a single
  // pass with an empty piece.
  while (Pos <= Text.size()) {
    size_t Comma = Text.find(u',', Pos);
    if (Comma == std::u16string_view::npos) Comma = Text.size();
    const std::u16string_view Piece = Text.substr(Pos, Comma - Pos);
    Pos = Comma + 1;
    const size_t Colon = Piece.find(u':');
    if (Colon == std::u16string_view::npos) continue;
    const int32_t A = PieceToInt(Piece.substr(0, Colon));
    const int32_t B = PieceToInt(Piece.substr(Colon + 1));
    int64_t Time = RoundToInt32(A / 44100.0 * 1000.0);
    // Keeps times rising before the shift: positions 44100 and 44110 both round to 1000 ms, so the
    // second becomes 1001. A negative first time becomes 0.
    if (Time <= LastTime) Time = LastTime + 1;
    LastTime = Time;
    // 65536 is full volume and becomes 1000; 32768 becomes 500.
    const int32_t Volume = RoundToInt32(B / 65536.0 * 1000.0);
    Add(ClampInt32(Time - Shift), Volume);
  }
}

// ---- TCompositeParams

void TCompositeParams::Dispose() {
  Clear();
  TRefObject::Dispose();
}

TRef<TCompositeItem> TCompositeParams::CreateItem() { return MakeRef<TCompositeItem>(); }

// The list holds a reference to the new item, and the returned pointer is for filling in the
// remaining fields.
TCompositeItem* TCompositeParams::AddItem(const std::u16string& FileName, int32_t TimeLine) {
  TRef<TCompositeItem> Item = CreateItem();
  Item->FileName = FileName;
  Item->TimeLine = TimeLine;
  FItems.push_back(std::move(Item));
  return FItems.back().Get();
}

// Matches by object identity, not by file name; an item that isn't in the list changes nothing.
void TCompositeParams::RemoveItem(TCompositeItem* Item) {
  auto It = std::find_if(FItems.begin(), FItems.end(), [&](const TRef<TCompositeItem>& R) { return R.Get() == Item; });
  if (It != FItems.end()) FItems.erase(It);
}

TVolumeParams* TCompositeParams::AddMainVolume() {
  // The list is made on first use, so MainVolume() is null for a track that has no main envelopes.
  if (!FMainVolume) FMainVolume = MakeRef<TVolumeParamsList>(0);
  return FMainVolume->AddParams();
}

void TCompositeParams::Clear() {
  FItems.clear();
  FMainVolume = nullptr;
  Duration = 0;
}

void TCompositeParams::SaveToText(std::u16string& Text) const {
  auto Doc = MakeRef<TIniFile>();
  Doc->WriteInteger(composite_params::MainSection, u"Duration", Duration);
  for (size_t I = 0; I < FItems.size(); ++I) FItems[I]->Save(Doc.Get(), static_cast<int32_t>(I), 0);
  // Without main envelopes the section is left out, and reading the text back then leaves
  // FMainVolume null.
  if (FMainVolume && FMainVolume->Count() > 0) FMainVolume->Save(Doc.Get(), composite_params::MainVolumeSection);
  TByteString Bytes;
  if (!Doc->SaveToEscaped(Bytes)) {
    Text.clear();
    return;
  }
  Text = std::u16string(CompositeTextId) + FromUtf8(Bytes.View());
}

bool TCompositeParams::LoadFromText(std::u16string_view Text) {
  using namespace composite_params;
  // Old content goes first, so a text refused for its length leaves the object empty. After a
  // false result further down, whatever was read stays in the object.
  Clear();
  if (Text.size() > MaxCompositeTextLength) {
    DebugOut(u"Composite description refused: " + Num(static_cast<int64_t>(Text.size())) +
             u" characters, more than the 16 MiB allowed");
    return false;
  }
  auto Result = MakeRef<TIniFile>();
  int32_t ItemIndex = 0;
  int64_t Shift = 0;
  TRef<TVolumeParamsList> PartVolume;
  size_t Pos = 0;
  while (IsCompositeText(Text.substr(Pos))) {
    const size_t Begin = Pos + CompositeTextId.size();
    const size_t End = PartEnd(Text, Begin);
    // Moved on before the part is parsed, so a skipped part can't be met again and loop forever.
    // It adds neither items nor duration.
    Pos = End;
    auto Part = MakeRef<TIniFile>();
    if (!Part->LoadFromEscaped(TByteString::FromString(ToUtf8(Text.substr(Begin, End - Begin))))) {
      DebugOut(u"Composite description: a part with a malformed escape was skipped");
      continue;
    }
    for (int32_t I = 0;; ++I) {
      auto Item = CreateItem();
      if (!Item->Load(Part.Get(), I)) break;
      // ItemIndex runs on across parts, which keeps the merged numbering free of gaps. Shift is
      // the total duration of the parts before: after a part of 60000 ms, an item at 0 in the next
      // one lands at 60000.
      Item->Save(Result.Get(), ItemIndex++, ClampInt32(Shift));
    }
    // Added after the part's items are saved, since they start where the previous parts end. The
    // running total is also the merged track's duration: 60000 and 30000 give 90000.
    Shift += Part->ReadInteger(MainSection, u"Duration", 0);
    Shift = std::clamp<int64_t>(Shift, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    Result->WriteInteger(MainSection, u"Duration", ClampInt32(Shift));
    if (Part->FindSection(MainVolumeSection)) {
      auto List = MakeRef<TVolumeParamsList>(0);
      // A later part's list replaces an earlier one, and a list with a refused count leaves the
      // earlier one in place.
      if (List->Load(Part.Get(), MainVolumeSection)) PartVolume = std::move(List);
    }
  }
  if (PartVolume) PartVolume->Save(Result.Get(), MainVolumeSection);

  Duration = Result->ReadInteger(MainSection, u"Duration", 0);
  for (int32_t I = 0;; ++I) {
    // CreateItem is virtual, so a derived class gets its own item type here as well as in AddItem.
    auto Item = CreateItem();
    if (!Item->Load(Result.Get(), I)) break;
    FItems.push_back(std::move(Item));
  }
  if (Result->FindSection(MainVolumeSection)) {
    FMainVolume = MakeRef<TVolumeParamsList>(0);
    FMainVolume->Load(Result.Get(), MainVolumeSection);
  }
  if (Duration < 1 || FItems.empty()) {
    DebugOut(u"Composite description not loaded: duration " + Num(Duration) + u" ms, " +
             Num(static_cast<int64_t>(FItems.size())) + u" items");
    return false;
  }
  return true;
}
