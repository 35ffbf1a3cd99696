#include "text/MacroParser.h"

#include <algorithm>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/CaseMapping.h"
#include "foundation/PathNames.h"
#include "foundation/PathText.h"

namespace macroparser_impl {

constexpr std::u16string_view kSlideIndex = u"<%SlideIndex%>";
constexpr std::u16string_view kSlidesCount = u"<%SlidesCount%>";
constexpr std::u16string_view kMainImg = u"<%mainimg";

// The main-image endings, in index order.
constexpr std::u16string_view kEndings[TMTParser::meEndingCount] = {
    u".PathNameExt%>",       u".FileNameExt%>",       u".PathName%>",
    u".FileName%>",          u".FolderPath%>",        u".FolderName%>",
    u".Width%>",             u".Height%>",            u".Exif.Date%>",
    u".Exif.Time%>",         u".Exif.Comment%>",      u".Exif.Description%>",
    u".IPTC.DocumentTitle%>", u".IPTC.SpecialInstructions%>", u".IPTC.AuthorByline%>",
    u".IPTC.AuthorTitle%>",  u".IPTC.City%>",         u".IPTC.Sublocation%>",
    u".IPTC.ProvinceState%>", u".IPTC.Country%>",     u".IPTC.OTR%>",
    u".IPTC.Headline%>",     u".IPTC.Credits%>",      u".IPTC.Source%>",
    u".IPTC.Copyright%>",    u".IPTC.CaptionDescription%>", u".IPTC.CaptionWriter%>",
};

// Lower case of the same length, so that positions in the lowered text are positions in the
// text (a mapping that would change the length falls back to ASCII letters).
std::u16string MacroLower(std::u16string_view S) {
  std::u16string R = StrLower(S);
  if (R.size() == S.size()) return R;
  R.assign(S);
  for (char16_t& C : R)
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + 32);
  return R;
}

bool MacroIsDelimiter(char16_t C) { return C == u'\\' || C == u'/'; }

// A text under expansion: the text, its lower case, and the spans [Start, End) that hold
// inserted values (sorted, never searched).
struct TMacroText {
  std::u16string Text;
  std::u16string Lower;
  std::vector<std::pair<int32_t, int32_t>> Spans;

  int32_t Length() const { return static_cast<int32_t>(Text.size()); }

  // The span index of the first span that ends after Pos.
  size_t FirstSpanAfter(int32_t Pos) const {
    return static_cast<size_t>(
        std::upper_bound(Spans.begin(), Spans.end(), Pos,
                         [](int32_t P, const std::pair<int32_t, int32_t>& S) { return P < S.second; }) -
        Spans.begin());
  }
  // Where the run of searchable text that holds Pos ends.
  int32_t RunEnd(int32_t Pos) const {
    const size_t I = FirstSpanAfter(Pos);
    return I < Spans.size() ? std::max(Spans[I].first, Pos) : Length();
  }
  // Pos moved past the inserted value it lies in, if any.
  int32_t SkipInserted(int32_t Pos) const {
    const size_t I = FirstSpanAfter(Pos);
    return I < Spans.size() && Spans[I].first <= Pos ? Spans[I].second : Pos;
  }
  // The first occurrence of Pattern (lower case) at or after From that lies wholly outside
  // inserted values; -1 when none.
  int32_t FindFree(std::u16string_view Pattern, int32_t From) const {
    int32_t Pos = From;
    while (Pos < Length()) {
      Pos = SkipInserted(Pos);
      const int32_t End = RunEnd(Pos);
      const size_t F = std::u16string_view(Lower).substr(Pos, End - Pos).find(Pattern);
      if (F != std::u16string_view::npos) return Pos + static_cast<int32_t>(F);
      if (End >= Length()) break;
      Pos = End;
    }
    return -1;
  }
};

// Builds the text of the next stage: copied runs of the old one and inserted values.
struct TMacroBuilder {
  const TMacroText& Src;
  TMacroText Out;
  size_t SpanCursor = 0;

  explicit TMacroBuilder(const TMacroText& Source) : Src(Source) {}

  // Copies Src[A, B), with the inserted values inside it.
  void Copy(int32_t A, int32_t B) {
    if (B <= A) return;
    const int32_t Shift = Out.Length() - A;
    while (SpanCursor < Src.Spans.size() && Src.Spans[SpanCursor].second <= B) {
      const auto& S = Src.Spans[SpanCursor++];
      if (S.first >= A) Out.Spans.emplace_back(S.first + Shift, S.second + Shift);
    }
    Out.Text.append(Src.Text, A, B - A);
    Out.Lower.append(Src.Lower, A, B - A);
  }
  void Insert(const std::u16string& Value) {
    if (Value.empty()) return;
    const int32_t Start = Out.Length();
    Out.Text += Value;
    Out.Lower += MacroLower(Value);
    Out.Spans.emplace_back(Start, Out.Length());
  }
};

// Every free occurrence of Macro replaced by the callback's value.
void MacroStagePlain(TMacroText& T, std::u16string_view Macro, const TMacroCallback& OnMacro) {
  const std::u16string Pattern = MacroLower(Macro);
  const std::u16string Name(Macro);
  if (Pattern.empty()) return;
  TMacroBuilder B(T);
  int32_t Pos = 0;
  for (;;) {
    const int32_t P = T.FindFree(Pattern, Pos);
    if (P < 0) break;
    B.Copy(Pos, P);
    std::u16string Value;
    OnMacro(Name, 1, Value);
    B.Insert(Value);
    Pos = P + static_cast<int32_t>(Pattern.size());
  }
  B.Copy(Pos, T.Length());
  T = std::move(B.Out);
}

// Every free "<%MainImg" N ending replaced by its value; a prefix without an ending is dropped.
void MacroStageMainImage(TMacroText& T, const TMacroCallback& OnMacro) {
  std::u16string Endings[TMTParser::meEndingCount];
  // The first occurrence of each ending at or after the place it was last looked for from
  // (-2: not looked for yet, -1: none further on). Searches only move forward, so an
  // occurrence found stays the first one until the search passes it.
  int32_t Next[TMTParser::meEndingCount];
  for (int32_t I = 0; I < TMTParser::meEndingCount; ++I) {
    Endings[I] = MacroLower(kEndings[I]);
    Next[I] = -2;
  }
  TMacroBuilder B(T);
  int32_t Pos = 0;
  for (;;) {
    const int32_t P = T.FindFree(kMainImg, Pos);
    if (P < 0) break;
    B.Copy(Pos, P);
    const int32_t Q = P + static_cast<int32_t>(kMainImg.size());
    const int32_t RunEnd = T.RunEnd(Q);
    int32_t Best = -1;
    int32_t Index = -1;
    for (int32_t I = 0; I < TMTParser::meEndingCount; ++I) {
      if (Next[I] == -1) continue;
      if (Next[I] < Q) {
        const size_t F = T.Lower.find(Endings[I], Q);
        Next[I] = F == std::u16string::npos ? -1 : static_cast<int32_t>(F);
        if (Next[I] < 0) continue;
      }
      // An ending that reaches into an inserted value is not one; none can follow in this run.
      if (Next[I] + static_cast<int32_t>(Endings[I].size()) > RunEnd) continue;
      if (Best < 0 || Next[I] < Best) {
        Best = Next[I];
        Index = I;
      }
    }
    if (Best < 0 || Best >= T.Length() || Index < 0) {
      Pos = Q;  // only the prefix goes; the rest stays as text
      continue;
    }
    const int32_t Number = MacroImageNumber(std::u16string_view(T.Text).substr(Q, Best - Q));
    std::u16string Value;
    const bool FromPath = Index >= TMTParser::meFileNameExt && Index <= TMTParser::meFolderName;
    const std::u16string Asked(FromPath ? kEndings[TMTParser::meFullPath] : kEndings[Index]);
    OnMacro(Asked, Number, Value);
    B.Insert(DeriveMacroValue(Index, Value));
    Pos = Best + static_cast<int32_t>(Endings[Index].size());
  }
  B.Copy(Pos, T.Length());
  T = std::move(B.Out);
}

TMacroText MacroTextOf(std::u16string_view S) {
  TMacroText T;
  T.Text.assign(S);
  T.Lower = MacroLower(S);
  return T;
}

// Digit value of C in Base, -1 when it is not a digit there.
int32_t MacroDigit(char16_t C, int32_t Base) {
  int32_t D = -1;
  if (C >= u'0' && C <= u'9') D = C - u'0';
  else if (C >= u'a' && C <= u'f') D = C - u'a' + 10;
  else if (C >= u'A' && C <= u'F') D = C - u'A' + 10;
  return D >= 0 && D < Base ? D : -1;
}

}  // namespace macroparser_impl

int32_t MacroImageNumber(std::u16string_view S) {
  size_t I = 0;
  while (I < S.size() && S[I] == u' ') ++I;
  bool Negative = false;
  if (I < S.size() && (S[I] == u'+' || S[I] == u'-')) {
    Negative = S[I] == u'-';
    ++I;
  }
  int32_t Base = 10;
  if (I < S.size()) {
    const char16_t C = S[I];
    if (C == u'$' || C == u'x' || C == u'X') {
      Base = 16;
      ++I;
    } else if (C == u'0' && I + 1 < S.size() && (S[I + 1] == u'x' || S[I + 1] == u'X')) {
      Base = 16;
      I += 2;
    } else if (C == u'&') {
      Base = 8;
      ++I;
    } else if (C == u'%') {
      Base = 2;
      ++I;
    }
  }
  if (I >= S.size()) return -1;
  int64_t V = 0;
  for (; I < S.size(); ++I) {
    const int32_t D = macroparser_impl::MacroDigit(S[I], Base);
    if (D < 0) return -1;
    V = V * Base + D;
    if (V > 0x80000000LL) return -1;
  }
  if (Negative) V = -V;
  if (V > INT32_MAX || V < INT32_MIN) return -1;
  return static_cast<int32_t>(V);
}

std::u16string DeriveMacroValue(int32_t EndingIndex, const std::u16string& Value) {
  using macroparser_impl::MacroIsDelimiter;
  switch (EndingIndex) {
    case TMTParser::meFileNameExt:
      return ExtractLastName(Value);
    case TMTParser::mePathName:
      // The extension goes; the delimiters stay as written.
      return Value.substr(0, static_cast<size_t>(ExtDotPos(Value)) - 1);
    case TMTParser::meFileName: {
      const std::u16string Name = ExtractLastName(Value);
      return Name.substr(0, static_cast<size_t>(ExtDotPos(Name)) - 1);
    }
    case TMTParser::meFolderPath:
      return StripLastName(Value, true);
    case TMTParser::meFolderName: {
      // Between the last two delimiters; a delimiter in the last position does not count.
      if (Value.size() < 2) return {};
      size_t Last = Value.size() - 1;
      while (Last > 0 && !MacroIsDelimiter(Value[Last - 1])) --Last;
      if (Last == 0) return {};
      const size_t End = Last - 1;  // the last counted delimiter
      size_t Start = End;
      while (Start > 0 && !MacroIsDelimiter(Value[Start - 1])) --Start;
      if (Start == 0) return {};
      return Value.substr(Start, End - Start);
    }
    case TMTParser::meExifDate: {
      const size_t Space = Value.find(u' ');
      return Space == std::u16string::npos ? Value : Value.substr(0, Space);
    }
    case TMTParser::meExifTime: {
      const size_t Space = Value.find(u' ');
      return Space == std::u16string::npos ? std::u16string() : Value.substr(Space + 1);
    }
    default:
      return Value;
  }
}

TMTParser::TMTParser() : FEndings(MakeRef<TStringList>()) {
  for (std::u16string_view E : macroparser_impl::kEndings) FEndings->Add(std::u16string(E));
}

void TMTParser::Dispose() {
  FEndings = nullptr;
  TRefObject::Dispose();
}

void TMTParser::Expand(std::u16string& Result, std::u16string_view Text) {
  VYK_ASSERT(static_cast<bool>(OnMacro), "TMTParser.Expand: OnMacro is not assigned");
  macroparser_impl::TMacroText T = macroparser_impl::MacroTextOf(Text);
  macroparser_impl::MacroStagePlain(T, macroparser_impl::kSlideIndex, OnMacro);
  macroparser_impl::MacroStagePlain(T, macroparser_impl::kSlidesCount, OnMacro);
  macroparser_impl::MacroStageMainImage(T, OnMacro);
  Result = T.Text.empty() ? std::u16string(u" ") : std::move(T.Text);
}

void TMTParser::ExpandPlain(std::u16string& Text, std::u16string_view Macro) {
  VYK_ASSERT(static_cast<bool>(OnMacro), "TMTParser.ExpandPlain: OnMacro is not assigned");
  macroparser_impl::TMacroText T = macroparser_impl::MacroTextOf(Text);
  macroparser_impl::MacroStagePlain(T, Macro, OnMacro);
  Text = std::move(T.Text);
}

void TMTParser::ExpandMainImage(std::u16string& Text) {
  VYK_ASSERT(static_cast<bool>(OnMacro), "TMTParser.ExpandMainImage: OnMacro is not assigned");
  macroparser_impl::TMacroText T = macroparser_impl::MacroTextOf(Text);
  macroparser_impl::MacroStageMainImage(T, OnMacro);
  Text = std::move(T.Text);
}
