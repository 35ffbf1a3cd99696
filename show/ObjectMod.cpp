/*
 * Compiles the expression of a modifier block into commands and runs them for each value.
 * LoadParams reads the destination and the expression, and the parser asks ModifierResolve for
 * each name it meets. ApplyValue then puts the input into the shared ValueGetter and executes the
 * commands on the modifier's own stack. The block also describes its editable parameters; these
 * are parsed once on demand and kept. Since block keys are compiled in as constants, an edited
 * parameter takes effect only when LoadParams runs again.
 */
#include "show/ObjectMod.h"

#include <algorithm>
#include <utility>

#include "foundation/ByteStringList.h"
#include "foundation/CommaList.h"
#include "foundation/IniFile.h"
#include "foundation/PListParser.h"
#include "show/CalcFuncTable.h"
#include "show/ExpressionParser.h"
#include "show/Local.h"
#include "show/QSplineGraph.h"

namespace {
namespace objectmod_impl {

// Context is the modifier that LoadParams hands to the parser along with this routine.
TCalcFunc* ResolveForParser(void* Context, const TByteString& Text, int32_t Start, int32_t Length) {
  return ModifierResolve(static_cast<TVykObjectMod*>(Context), Text, Start, Length);
}

// True when Text[Start .. Start + 4] is "value" ignoring case.
bool IsValueName(const TByteString& Text, int32_t Start, int32_t Length) {
  static constexpr char Name[] = "value";
  if (Length != 5) return false;
  for (int32_t I = 0; I < 5; ++I) {
    uint8_t C = Text.ByteAt(Start + I);
    if (C >= 'A' && C <= 'Z') C = static_cast<uint8_t>(C + 32);
    if (C != static_cast<uint8_t>(Name[I])) return false;
  }
  return true;
}

bool IsTimeLetter(uint8_t C) { return C == 't' || C == 'T'; }

// The parameter kinds a "pinfo" entry may name, in kind order.
constexpr std::u16string_view KindNames[] = {u"String", u"Int", u"Float", u"Color", u"Combo"};

// Slots of the "pinfo" keys.
enum : int32_t { piName = 0, piId = 1, piType = 2, piRange = 3 };

const TPListParser& PInfoParser() {
  // Built on the first call and shared afterwards; the language makes this initialisation happen
  // once even with several threads.
  static const TPListParser Parser = [] {
    TPListParser P;
    P.AddKey(u"name", piName);
    P.AddKey(u"id", piId);
    P.AddKey(u"type", piType);
    P.AddKey(u"range", piRange);
    return P;
  }();
  return Parser;
}

// The kind a "type" value names, or -1.
int32_t KindOf(const TByteString& Type) {
  const std::u16string Text = Type.ToUnicode();
  for (int32_t K = 0; K < static_cast<int32_t>(std::size(KindNames)); ++K)
    if (Text.size() == KindNames[K].size() &&
        std::equal(Text.begin(), Text.end(), KindNames[K].begin(), [](char16_t A, char16_t B) {
          // Only A to Z are folded, so the result does not depend on a locale.
          return (A >= 'A' && A <= 'Z' ? A + 32 : A) == (B >= 'A' && B <= 'Z' ? B + 32 : B);
        }))
      return K;
  return -1;
}

// Searches again after each removal, because the indexes shift and a block may hold the key more
// than once.
void RemovePreset(TIniList* Node) {
  while (TIniItem* Preset = TIniList::FindItem(Node, u"Preset")) TIniList::RemoveAt(Node, Preset->Index());
}

}  // namespace objectmod_impl
}  // namespace

TValueGetter::TValueGetter() : TCalcFunc(u"", 0, false) {}

// Value is read when the command runs, so one compiled expression serves any input.
void TValueGetter::Calc(TCalcStack& Stack) { Stack.Push(Value); }

void TVykObjectMod::Dispose() {
  // The commands go first, as they may refer to the ValueGetter; the modifier's own reference to
  // it is given up after them.
  Commands.Clear();
  FreeAndNil(ValueGetter);
  TObjectFilter::Dispose();
}

bool TVykObjectMod::LoadParams() {
  // ForGroup and IsTimeModifier decide this, so they must be set before the parameters are loaded.
  if (ForGroup && !IsTimeModifier) return true;
  Commands.Clear();
  const TByteString Fn = TIniItem::GetBytes(TIniList::FindItem(Node, u"fn"));
  // Destination must be filled before compiling, because ModifierResolve takes the group of a bare
  // "t" from it.
  Destination = TIniItem::GetBytes(TIniList::FindItem(Node, u"dst"));
  if (Destination.IsEmpty() || Fn.IsEmpty() || Fn.Length() > MaxModifierExpressionBytes) return false;
  TExpressionParser Parser;
  Parser.Text = Fn;
  const bool Ok = Parser.Compile(0, Fn.Length(), {&objectmod_impl::ResolveForParser, this});
  Commands = std::move(Parser.Commands);
  return Ok;
}

double TVykObjectMod::ApplyValue(double X) {
  // The stack and the getter's Value belong to the modifier, so two evaluations of the same
  // modifier must not overlap.
  Stack.Count = 0;
  if (ValueGetter) ValueGetter->Value = X;
  Execute(Commands, Stack);
  return Stack.Count == 1 ? Stack.Top : 0.0;
}

uint8_t TVykObjectMod::GetKind() { return fkValue; }

void TVykObjectMod::BuildParamInfos() {
  using namespace objectmod_impl;
  // Set at the start, so a block without usable descriptions is not parsed again at each call.
  ParamInfosBuilt = true;
  ParamInfos.clear();
  ParamCount = 0;
  // A block holds no more "pinfo" items than items: the count from the file is bounded by
  // that before anything is looked up or allocated.
  const int32_t N = std::clamp(TIniItem::GetInt(TIniList::FindItem(Node, u"pcount"), 0), 0, Node ? Node->Count() : 0);
  TByteStringList Values;
  for (int32_t J = 0; J < N; ++J) {
    const TIniItem* Item = TIniList::FindNumberedItem(Node, u"pinfo", J);
    // Rejected entries leave no gap: if the second of three is skipped, the third becomes
    // parameter 1. Indexes passed to GetParamValue and SetParamValue therefore count accepted
    // entries, not item numbers.
    if (!Item || PInfoParser().Parse(Values, Item->Value(), ':', ';') < 0) continue;
    const int32_t Kind = KindOf(Values[piType]);
    if (Kind < 0) continue;
    TFilterParamInfo Info;
    Info.Kind = static_cast<uint8_t>(Kind);
    Info.Caption = Values[piName].ToUnicode();
    Info.Name = Values[piId];
    if (Kind == fpkInt || Kind == fpkFloat) {
      TCommaList Range;
      Range.Init(Values[piRange], ',');
      // The range text lists minimum, maximum and default in this order; missing parts become 0,
      // 100 and 0.
      Info.Minimum = Range.GetFloat(0, 0.0);
      Info.Maximum = Range.GetFloat(1, 100.0);
      Info.Default = Range.GetFloat(2, 0.0);
    }
    ParamInfos.push_back(std::move(Info));
  }
  ParamCount = static_cast<int32_t>(ParamInfos.size());
}

int32_t TVykObjectMod::GetParamCount() {
  if (!ParamInfosBuilt) BuildParamInfos();
  return ParamCount;
}

TFilterParamInfoArray TVykObjectMod::GetParamInfos() {
  if (!ParamInfosBuilt) BuildParamInfos();
  return ParamInfos;
}

std::u16string TVykObjectMod::GetCaption() {
  const std::u16string Own = TranslateText(u"Objects", u"filter_" + Caption, Caption);
  const int32_t Dot = LastDotPos(Destination);
  // P is where the field name starts. "Pos.X" has its dot at 3, so P = 4 and one letter remains;
  // "Pos." leaves nothing and falls through to the preset, as does "Pos.t". Without a dot the
  // whole destination is the field.
  const int32_t P = Dot < Destination.Length() ? Dot + 1 : 0;
  const int32_t Rest = Destination.Length() - P;
  if (Rest > 0 && !(Rest == 1 && objectmod_impl::IsTimeLetter(Destination.ByteAt(P)))) {
    std::u16string Field = Destination.ToUnicode(P, Rest);
    // One-letter fields such as X are shown as they are, without a translation lookup.
    if (Field.size() > 1) Field = TranslateText(u"Objects", u"filter_" + Field, Field);
    return Field + u": " + Own;
  }
  const std::u16string Preset = TIniItem::GetString(TIniList::FindItem(Node, u"Preset"));
  if (Preset.empty()) return Own;
  // A preset written as "Section#Key" is translated: the part before the mark is the first
  // argument of TranslateText, the part after it is both key and fallback.
  const size_t Hash = Preset.find(u'#');
  if (Hash == std::u16string::npos) return Own + u": " + Preset;
  const std::u16string Key = Preset.substr(Hash + 1);
  return Own + u": " + TranslateText(Preset.substr(0, Hash), Key, Key);
}

int32_t TVykObjectMod::SetParamValue(int32_t Index, std::u16string_view Text) {
  if (TObjectFilter::SetParamValue(Index, Text) == 0) return 0;
  // Node cannot be null here, since the inherited method answers 0 without one.
  objectmod_impl::RemovePreset(Node);
  return 2;
}

TCalcFunc* ModifierResolve(TVykObjectMod* Modifier, const TByteString& Text, int32_t Start, int32_t Length) {
  // The function table is asked first, so a function hides a time, a block key or a field of the
  // same name.
  if (TRef<TCalcFunc> F = FindCalcFunc(Text, Start, Length)) return F.Detach();
  if (Start < 0) Start = 0;
  Length = Text.RangeCount(Start, Length);
  if (Length <= 0 || !Modifier) return nullptr;
  const THostResolver& Host = Modifier->HostResolver;
  // A longer name that merely ends in t, such as "Count", passes neither test inside and goes on
  // to the block's keys.
  if (objectmod_impl::IsTimeLetter(Text.ByteAt(Start + Length - 1))) {
    // "t" is the time of the modifier's own destination group, "<group>.t" that of a group.
    if (Length == 1) {
      // For the destination "Pos.X" the host gets the range 0 to 3, which is "Pos"; without a dot
      // it gets the whole destination.
      const TByteString& Dst = Modifier->Destination;
      return Host.Routine ? Host.Routine(Host.Context, Dst, 0, LastDotPos(Dst), true) : nullptr;
    }
    if (Length >= 3 && Text.ByteAt(Start + Length - 2) == '.')
      return Host.Routine ? Host.Routine(Host.Context, Text, Start, Length - 2, true) : nullptr;
  } else if (objectmod_impl::IsValueName(Text, Start, Length)) {
    if (!Modifier->ValueGetter) Modifier->ValueGetter = new TValueGetter;
    // The modifier keeps its own reference and the caller receives this extra one.
    RefAddRef(Modifier->ValueGetter);
    return Modifier->ValueGetter;
  }
  // The block's own keys are the modifier's parameters: constants of the program.
  if (const TIniItem* Item = TIniList::FindItemBytes(Modifier->Node, Text, Start, Length))
    return new TMathConst(Text.ToUnicode(Start, Length), TIniItem::GetFloat(Item, 0.0));
  // Fields come last, so a block key with the same name wins over a field.
  return Host.Routine ? Host.Routine(Host.Context, Text, Start, Length, false) : nullptr;
}

int32_t LastDotPos(const TByteString& Text) {
  const std::string_view V = Text.View();
  const size_t P = V.rfind('.');
  // Answering the length lets callers use the result directly as the length of the group part, dot
  // or no dot.
  return P == std::string_view::npos ? Text.Length() : static_cast<int32_t>(P);
}

// Must run before expressions that use this function are compiled, because names are looked up in
// the table at that time.
void InitializeObjectMods() { RegisterQSplineGraph(u"QSplineGraph"); }
