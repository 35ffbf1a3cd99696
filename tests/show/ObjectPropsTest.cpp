// Object kinds, the animated-field table, loading object properties and key frames from the
// project tree (also reloading), and evaluating key frames at slide times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show/AnimatedFields.h"
#include "show/KeyFrameNames.h"
#include "show/ShowTreeText.h"
#include "show/VykObjectProps.h"
#include "support/AssertText.h"
#include "support/LinesLog.h"

namespace objectprops_test {

// A key frame block: "object <name>:KeyPoint" with the given lines.
std::string Key(const std::string& Name, const std::string& Lines) {
  // The closing "end" follows Lines directly, so Lines has to be empty or finish with a line
  // break.
  return "object " + Name + ":KeyPoint\n" + Lines + "end\n";
}

// A project tree holding one object "Root" of Type with Body, loaded with Timing.
struct TLoaded {
  // The tree owns the blocks that Node and Props refer to. Members are destroyed in reverse order,
  // so Props goes before the tree does.
  TRef<TIniFile> Ini;
  TIniObject* Node = nullptr;
  TRef<TVykObjectProps> Props = MakeRef<TVykObjectProps>();

  void Reload(const std::string& Body, const std::string& Type = "Frame") {
    // A reload builds a whole new tree but keeps the same Props. Anything that survives therefore
    // does so because Load matched it with a new block.
    Ini = ShowTreeOf("[Slide]\nobject Root:" + Type + "\n" + Body + "end\n");
    Node = TIniList::FindObject(Ini->FindSection(u"Slide"), u"Root");
    // ASSERT_NE needs a function that returns void, so the check is made here and not in
    // LoadObject, which returns a value.
    ASSERT_NE(Node, nullptr);
    Props->Load(Node, Timing);
  }
  // The three numbers are the slide's length, the time the previous effect ends and the length the
  // next effect takes from the slide's end, as the origin cases below show.
  TSlideTiming Timing{6000, 0, 0};
  TVykKeyFrame* K(int32_t I) const { return Props->KeyFrames.GetItem(I); }
};

TLoaded LoadObject(const std::string& Body, const std::string& Type = "Frame", TSlideTiming Timing = {6000, 0, 0}) {
  TLoaded L;
  // The timing has to be set before Reload, because loading already turns origins into slide times
  // with it.
  L.Timing = Timing;
  L.Reload(Body, Type);
  return L;
}

float At(TLoaded& L, double Time, int32_t Row) {
  // One evaluation fills the whole of Values, so after a call the tests read further rows straight
  // from Props without evaluating again.
  L.Props->EvaluateAt(Time, false);
  return L.Props->Values[Row];
}

TEST(ObjectKinds, TypeNamesSelectKinds) {
  const struct {
    std::u16string Name;
    TVykObjectType Kind;
  } Cases[] = {{u"image", pot_StaticImage}, {u"IMAGE", pot_StaticImage}, {u"Image", pot_StaticImage},
               {u"ViewPort", pot_MaskRoot},  {u"viewport", pot_MaskRoot},  {u"Picture", pot_Unknown},
               {u"", pot_Unknown},           {u"maskcontent", pot_MaskContent}, {u"AniImage", pot_AniImage}};
  for (const auto& C : Cases) EXPECT_EQ(ParseObjectType(C.Name), C.Kind) << std::string(C.Name.begin(), C.Name.end());
  EXPECT_EQ(ObjectTypeCheckName(pot_MaskRoot), u"ViewPort");
  // The type name alone says StaticImage; the switch to AniImage comes from the AnimEnable value
  // when the object is loaded.
  EXPECT_EQ(LoadObject("GUID={R}\nAnimEnable=1\n", "Image").Props->Kind, pot_AniImage);
  EXPECT_EQ(LoadObject("GUID={R}\nAnimEnable=0\n", "Image").Props->Kind, pot_StaticImage);
}

TEST(AnimatedFields, TargetsAndDerivedTables) {
  // -1 stands for none. A trailing dot names a whole group, ".t" names the group's time, and a
  // name with a dot names one field. "Pos" without its dot is rejected, while fields such as
  // Opacity and Angle need none. Letter case does not matter.
  const struct {
    const char* Text;
    int32_t Group, Row;
    bool Time;
  } Cases[] = {{"Color.", 6, -1, false}, {"Color.X", -1, -1, false}, {"Frame.S", 7, 14, false},
               {"Center.Y", 4, 10, false}, {"pos.x", 1, 1, false},  {"Pos.t", 1, -1, true},
               {"Pos.", 1, -1, false},   {"Pos.TX", -1, -1, false}, {"Pos", -1, -1, false},
               {"Scale", -1, -1, false}, {"Opacity", 0, 0, false},  {"Angle", 3, 6, false},
               {"Blur", 5, 11, false},   {"", -1, -1, false},       {"Nothing.X", -1, -1, false}};
  for (const auto& C : Cases) {
    const TFieldTarget T = ParseFieldTarget(TByteString::FromString(C.Text));
    EXPECT_EQ(T.Group, C.Group) << C.Text;
    EXPECT_EQ(T.Row, C.Row) << C.Text;
    EXPECT_EQ(T.Time, C.Time) << C.Text;
  }
  // Ranges run from First up to but not including End, and together they cover rows 0 to 16 once.
  // Group 6 has First above End, so it owns no rows; this fits "Color." being accepted above while
  // "Color.X" is not.
  const int Ranges[8][2] = {{0, 1}, {1, 4}, {4, 6}, {6, 9}, {9, 11}, {11, 14}, {255, 0}, {14, 17}};
  for (int G = 0; G < FieldGroupCount; ++G) {
    EXPECT_EQ(FieldGroupRows[G].First, Ranges[G][0]) << G;
    EXPECT_EQ(FieldGroupRows[G].End, Ranges[G][1]) << G;
  }
  EXPECT_EQ(FieldPairRows[0], 1);
  EXPECT_EQ(FieldPairRows[1], 9);
  for (int R = 0; R < AnimatedFieldCount; ++R) {
    // Both rows of a pair name its first row: 1 and 2 give 1, 9 and 10 give 9. Rows outside a pair
    // give -1.
    const int Want = R == 1 || R == 2 ? 1 : R == 9 || R == 10 ? 9 : -1;
    EXPECT_EQ(FieldPairFirstRow[R], Want) << R;
  }
  EXPECT_EQ(FieldPairNumber[10], 1);
  EXPECT_EQ(FieldPairNumber[2], 0);
  EXPECT_DOUBLE_EQ(AnimatedFields[7].Multiplier, 1.0 / 360.0);
  // The start-up checks pass again over the table as it is.
  EXPECT_EQ(AssertTextOf([] {
              CheckAnimatedFieldTable();
              CheckObjectTypeNames();
            }),
            u"<no assertion>");
}

TEST(KeyFrameLoad, TimesCountFromTheirOrigin) {
  // An origin moves the zero point. With SlideEnd, 1500.75 loses its fraction and becomes 1500 +
  // 6000 = 7500. With NextEffectBegin, -500 becomes 6000 - 1000 - 500 = 4500. An unknown origin
  // counts from the slide's beginning, and a time that is missing or no number counts as 0.
  const struct {
    const char* Lines;
    TSlideTiming Timing;
    double Time;
  } Cases[] = {
      {"Time=1500.75\nOrigin=SlideEnd\n", {6000, 0, 0}, 7500},
      {"Time=-500\nOrigin=NextEffectBegin\n", {6000, 0, 1000}, 4500},
      {"Time=200\nOrigin=prevEFFECTend\n", {6000, 800, 0}, 1000},
      {"Time=300\nOrigin=Sometime\n", {6000, 800, 1000}, 300},
      {"Time=abc\nOrigin=SlideEnd\n", {6000, 0, 0}, 6000},
      {"Origin=PrevEffectEnd\n", {6000, 800, 0}, 800},
  };
  for (const auto& C : Cases) {
    TLoaded L = LoadObject(Key("k", C.Lines), "Frame", C.Timing);
    ASSERT_EQ(L.Props->KeyFrames.Count, 1);
    EXPECT_EQ(L.K(0)->Time, C.Time) << C.Lines;
  }
}

TEST(KeyFrameLoad, GroupsFollowTheKind) {
  // Groups is a set of bits, bit g for group g. 255 is all eight groups, 127 lacks Frame (bit 7)
  // and 63 lacks Color as well. A readable "grps" replaces the default, x leaves it at 255, and a
  // kind without groups stays at 0 whatever is written.
  const struct {
    const char* Type;
    const char* Lines;
    uint32_t Groups;
  } Cases[] = {{"Image", "", 255},        {"Video", "", 255},          {"Text", "", 127},
               {"Image", "AnimEnable=1\n", 127}, {"Frame", "", 127},   {"Box", "", 127},
               {"Button", "", 127},       {"Viewport", "", 127},       {"Thing", "", 63},
               {"Splitter", "", 0},       {"MaskStencil", "", 0},      {"MaskContent", "", 0},
               {"Image", "grps=x\n", 255}, {"Image", "grps=3\n", 3},   {"Splitter", "grps=3\n", 0}};
  for (const auto& C : Cases) {
    // rfind with position 0 tests whether the text begins with the word; it decides on which side
    // of the key frame block the line is put.
    const std::string Lines = C.Lines;
    // "AnimEnable" belongs to the object, "grps" to the key frame.
    const bool ObjectKey = Lines.rfind("AnimEnable", 0) == 0;
    TLoaded L = LoadObject((ObjectKey ? Lines : "") + Key("k", ObjectKey ? "" : Lines), C.Type);
    EXPECT_EQ(L.K(0)->Groups, C.Groups) << C.Type << " " << C.Lines;
  }
  // A mask part's key frame keeps its node as it is.
  TLoaded Mask = LoadObject(Key("k", "Opacity=40\n"), "MaskStencil");
  // With no groups to animate, the write is ignored: neither Opacity nor "grps" changes in the
  // tree.
  Mask.K(0)->SetFieldValue(0, 10);
  EXPECT_EQ(ShowTreeValue(Mask.K(0)->Node, u"Opacity"), u"40");
  EXPECT_EQ(ShowTreeValue(Mask.K(0)->Node, u"grps"), u"<none>");
}

TEST(KeyFrameFields, PairsAndWrites) {
  // A pair of fields shares one item, "x,y". A half that is missing counts as 0, so "25" has Y 0
  // and ",40" has X 0.
  TLoaded L = LoadObject(Key("a", "Position=25\nOpacity=x\n") + Key("b", "Time=10\nPosition=,40\n"));
  float V = -1;
  EXPECT_TRUE(TVykKeyFrame::GetFieldValue(L.K(0), afPosX, V));
  EXPECT_EQ(V, 25);
  TVykKeyFrame::GetFieldValue(L.K(0), afPosY, V);
  EXPECT_EQ(V, 0);
  TVykKeyFrame::GetFieldValue(L.K(0), 0, V);
  EXPECT_EQ(V, 100) << "a text that is no number gives the default";
  TVykKeyFrame::GetFieldValue(L.K(1), afPosX, V);
  EXPECT_EQ(V, 0);
  TVykKeyFrame::GetFieldValue(L.K(1), afPosY, V);
  EXPECT_EQ(V, 40);
  // Without a key frame the answer is false, but V still receives the field's default, 100 for row
  // 4.
  EXPECT_FALSE(TVykKeyFrame::GetFieldValue(nullptr, 4, V));
  EXPECT_EQ(V, 100);
  // Row 17 is the first one past the table's end, so it must be stopped before it is used as an
  // index.
  EXPECT_EQ(AssertTextOf([&] { TVykKeyFrame::GetFieldValue(L.K(0), 17, V); }), u"Invalid animated field row");

  TLoaded W = LoadObject(Key("a", "Position=10\ngrps=0\n"));
  // The change mark is cleared first, so that the check further down proves the writes themselves
  // set it.
  W.Props->KeyFrames.MarkChanged(false);
  W.K(0)->SetFieldValue(afPosY, 12.5);
  // Writing Y rewrites the shared item and has to keep the X already in it: 10 becomes "10,12.5".
  EXPECT_EQ(ShowTreeValue(W.K(0)->Node, u"Position"), u"10,12.5");
  W.K(0)->SetFieldValue(0, 1.0 / 3.0);
  EXPECT_EQ(ShowTreeValue(W.K(0)->Node, u"Opacity"), u"0.333333");
  // The key frame began with no groups. Writing a position adds bit 1 and writing the opacity adds
  // bit 0, so 2 + 1 = 3 is stored.
  EXPECT_EQ(ShowTreeValue(W.K(0)->Node, u"grps"), u"3");
  EXPECT_TRUE(W.Props->KeyFrames.IsChanged());
  W.K(0)->SetFieldValue(10, 7);
  // X was never set, so its half stays empty instead of being written as 0.
  EXPECT_EQ(ShowTreeValue(W.K(0)->Node, u"CenterPos"), u",7");
  EXPECT_TRUE(TVykKeyFrame::GetFieldValue(W.K(0), 10, V));
  EXPECT_EQ(V, 7);
}

TEST(ObjectProps, AspectDefaultsAndQueries) {
  TLoaded L = LoadObject("GUID={R}\nEnableAspect=1\nAspect=2\nDeltaTime1=100\nTextTransform=1\n"
                         "TextParams=a;b\nTextBaseTime=250\n");
  L.Props->ApplyAspect(100, 100);
  // The wanted ratio is 2 and the size gives 1, so the factor 2 goes to Y on top of the basic
  // 0.01. A size of 400 by 100 has the ratio 4, and the factor goes to X instead.
  EXPECT_FLOAT_EQ(L.Props->AspectY, 0.02f);
  EXPECT_FLOAT_EQ(L.Props->AspectX, 0.01f);
  L.Props->ApplyAspect(400, 100);
  EXPECT_FLOAT_EQ(L.Props->AspectX, 0.02f);
  EXPECT_FLOAT_EQ(L.Props->AspectY, 0.01f);
  L.Props->ApplyAspect(0, 100);
  // A width of 0 gives no usable ratio, so X must return to the basic 0.01 and not keep the 0.02
  // of the call before.
  EXPECT_FLOAT_EQ(L.Props->AspectX, 0.01f);
  // There are no key frames, so evaluation at any time has to give these defaults: 100 for rows 0,
  // 4, 5 and 14, and 0 for the rest.
  const float Defaults[17] = {100, 0, 0, 0, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0};
  L.Props->EvaluateAt(1234, true);
  for (int R = 0; R < AnimatedFieldCount; ++R) EXPECT_EQ(L.Props->Values[R], Defaults[R]) << R;
  EXPECT_TRUE(TVykObjectProps::HasTextTransform(L.Props.Get()));
  EXPECT_FALSE(TVykObjectProps::HasTextTransform(nullptr));
  const TTextAnimationParams T = L.Props->GetTextParams();
  EXPECT_EQ(T.Params.View(), "a;b");
  EXPECT_EQ(T.BaseTime, 250);
  EXPECT_EQ(L.Props->ReadString(u"Missing", u"dflt"), u"dflt");
  EXPECT_EQ(L.Props->FindItem(u"Missing"), nullptr);
  EXPECT_NE(L.Props->ForceItem(u"Missing"), nullptr);
  // The index counts from 0 and the items from 1, so index 0 reads DeltaTime1. An item that is
  // absent gives 0.
  EXPECT_EQ(L.Props->GetDeltaTime(0), 100);
  L.Props->SetTiming({6000, 0, 0}, 0.5, false);
  // The time scale of 0.5 applies to delta times as well: 100 becomes 50.
  EXPECT_EQ(L.Props->GetDeltaTime(0), 50);
  EXPECT_EQ(L.Props->GetDeltaTime(2), 0);
}

std::string Child(const std::string& Name, const std::string& Guid, const std::string& Extra = "") {
  return "object " + Name + ":Image\nGUID=" + Guid + "\n" + Extra + "end\n";
}

TEST(ObjectPropsReload, ChildrenMatchedByGuid) {
  TLoaded L = LoadObject(Child("a", "{A}") + Child("b", "{B}") + Child("c", "{C}"));
  ASSERT_EQ(L.Props->Children.Count, 3);
  // The references keep the three children alive over the reload. Their addresses cannot be taken
  // by new objects, and the vanished one can still be inspected.
  TRef<TVykObjectProps> A = ShareRef(L.Props->Children.Get(0));
  TRef<TVykObjectProps> B = ShareRef(L.Props->Children.Get(1));
  TRef<TVykObjectProps> C = ShareRef(L.Props->Children.Get(2));
  EXPECT_EQ(A->Parent, L.Props.Get());
  // Swapped, one gone, one new.
  L.Reload(Child("b", "{B}") + Child("a", "{A}") + Child("d", "{D}"));
  ASSERT_EQ(L.Props->Children.Count, 3);
  // The objects are the same ones at new places: the GUID decides the match, not the position.
  // ChildIndex has to follow the move.
  EXPECT_EQ(L.Props->Children.Get(0), B.Get());
  EXPECT_EQ(L.Props->Children.Get(1), A.Get());
  EXPECT_EQ(B->ChildIndex, 0);
  EXPECT_EQ(A->ChildIndex, 1);
  EXPECT_EQ(L.Props->Children.Get(2)->Guid.View(), "{D}");
  EXPECT_EQ(C->RefCount(), 1) << "the vanished child is released by the list";
  // The link upwards must be cleared on release, since whoever still holds the child may outlive
  // the parent.
  EXPECT_EQ(C->Parent, nullptr);
  // Many children reversed go through the GUID index.
  std::string Forward, Backward;
  for (int I = 0; I < 12; ++I) {
    Forward += Child("c" + std::to_string(I), "{G" + std::to_string(I) + "}");
    Backward = Child("c" + std::to_string(I), "{G" + std::to_string(I) + "}") + Backward;
  }
  L.Reload(Forward);
  std::vector<TVykObjectProps*> Before;
  for (int I = 0; I < 12; ++I) Before.push_back(L.Props->Children.Get(I));
  L.Reload(Backward);
  for (int I = 0; I < 12; ++I) EXPECT_EQ(L.Props->Children.Get(I), Before[11 - I]) << I;
  L.Reload("");
  EXPECT_EQ(L.Props->Children.Count, 0);
}

TEST(ObjectPropsReload, EmptyGuidIsLoggedAndReplaced) {
  TLinesLog* Log = InstallLinesLog();
  TLoaded L = LoadObject(Child("a", "") + Key("k", "Opacity=50\n"));
  ASSERT_EQ(L.Props->Children.Count, 1);
  // The new GUID is read from the tree, which shows it was written back there and not only kept in
  // the object; otherwise the next load could not match this child.
  const std::u16string Guid = ShowTreeValue(TIniList::FindObject(L.Node, u"a"), u"GUID");
  EXPECT_EQ(Guid.size(), 38u);
  EXPECT_EQ(Guid.front(), u'{');
  EXPECT_EQ(Guid.back(), u'}');
  // The hexadecimal letters have to be upper case, as in the ids written for filters.
  for (char16_t Ch : Guid) EXPECT_FALSE(Ch >= u'a' && Ch <= u'z');
  EXPECT_EQ(L.Props->Children.Get(0)->Guid.ToUnicode(), Guid);
  EXPECT_TRUE(Log->Has(u"VykObject GUID not Assigned"));
  EXPECT_EQ(L.Props->Values[0], 50) << "loading went on";
  // The installed log is shared by the whole program and has to be taken off before the next test.
  SetLog(nullptr);
}

std::string Mod(const std::string& Name, const std::string& Lines) { return "object " + Name + ":Mod\n" + Lines + "end\n"; }

TEST(ObjectPropsReload, KeyFramesModifiersAndOrder) {
  // The block carries an id and a revision, the two values that decide whether a reload keeps the
  // modifier or makes a new one.
  const std::string M1 = Mod("m", "id=M1\n$rev=1\ndst=Pos.X\nfn=value*2\n");
  TLoaded L = LoadObject(Key("a", M1) + Key("b", "Time=100\n") + Key("c", "Time=200\n"));
  ASSERT_EQ(L.Props->KeyFrames.Count, 3);
  ASSERT_EQ(L.K(0)->Modifiers.size(), 1u);
  // Held, so that a modifier made again cannot take its place in memory.
  TRef<TVykObjectMod> First = ShareRef(L.K(0)->Modifiers[0]);
  // "Pos.X" names one field, so the modifier works on values, and its DestIndex is the row of that
  // field, 1.
  EXPECT_TRUE(First->ForValue);
  EXPECT_FALSE(First->ForGroup);
  EXPECT_EQ(First->DestIndex, 1);
  // The third key frame is held because the next reload has only two; it shows what becomes of one
  // that is dropped.
  TRef<TVykKeyFrame> Surplus = ShareRef(L.K(2));
  L.Reload(Key("a", M1) + Key("b", "Time=100\n"));
  EXPECT_EQ(L.Props->KeyFrames.Count, 2);
  EXPECT_EQ(Surplus->Owner, nullptr);
  EXPECT_EQ(Surplus->RefCount(), 1) << "only the test holds the released key frame";
  EXPECT_EQ(L.K(0)->Modifiers[0], First.Get()) << "same id and revision: the modifier is kept";
  EXPECT_GT(First->RefCount(), 1);
  L.Reload(Key("a", Mod("m", "id=M1\n$rev=2\ndst=Pos.X\nfn=value*3\n")) + Key("b", "Time=100\n"));
  ASSERT_EQ(L.K(0)->Modifiers.size(), 1u);
  EXPECT_NE(L.K(0)->Modifiers[0], First.Get());
  EXPECT_EQ(First->RefCount(), 1) << "a new revision: the old modifier was released";
  // Rejected targets are skipped; a smooth group modifier sets Smooth.
  L.Reload(Key("a", Mod("x", "dst=Pos\nfn=1\n") + Mod("y", "fn=1\n") + Mod("s", "dst=Pos.\nfn=smooth\nSmooth=50\n")));
  // "Pos" without its dot is no valid target and the second modifier has no "dst" at all, so only
  // the smoothing one is left.
  ASSERT_EQ(L.K(0)->Modifiers.size(), 1u);
  EXPECT_TRUE(L.K(0)->Modifiers[0]->ForGroup);
  // Smooth is written in percent: 50 becomes 0.5.
  EXPECT_FLOAT_EQ(L.K(0)->Smooth, 0.5f);
  EXPECT_EQ(L.Props->GroupModRange.First, 1);
  // Pos is group 1, so the range of groups with modifiers runs from 1 up to but not including 2.
  EXPECT_EQ(L.Props->GroupModRange.End, 2);
  // Sorted by time, equal times in listing order.
  L.Reload(Key("p", "Time=2000\n") + Key("q", "Time=1000\n") + Key("r", "Time=1000\n") + Key("s", "Time=500\n"));
  const char* const Order[] = {"s", "q", "r", "p"};
  for (int I = 0; I < 4; ++I) {
    EXPECT_EQ(L.K(I)->Node->Key().View(), Order[I]) << I;
    // Index is renumbered after sorting. It has to equal the place in the list, because removal
    // relies on it.
    EXPECT_EQ(L.K(I)->Index, I);
  }
}

TEST(KeyFrameEval, LinearSpansAndClamping) {
  TLoaded L = LoadObject(Key("a", "Time=0\nOpacity=0\n") + Key("b", "Time=1000\nOpacity=100\n"), "Frame",
                         {1500, 0, 0});
  const struct {
    // The times jump to and fro, so finding the span must work backwards as well as forwards.
    // Before the first key frame and after the last one the value is held.
    double Time;
    float Value;
  } Cases[] = {{500, 50}, {-100, 0}, {2000, 100}, {250, 25}, {1000, 100}, {0, 0}, {999, 99.9f}, {100000, 100}};
  for (const auto& C : Cases) EXPECT_NEAR(At(L, C.Time, 0), C.Value, 1e-3) << C.Time;
  // A time beyond the slide is clamped to its length.
  TLoaded Past = LoadObject(Key("a", "Time=0\nOpacity=0\n") + Key("b", "Time=2000\nOpacity=100\n"), "Frame",
                            {1000, 0, 0});
  // 1500 is cut to the slide's 1000, which is halfway to the key frame at 2000; without the cut
  // the value would be 75.
  EXPECT_NEAR(At(Past, 1500, 0), 50, 1e-3);
  // A group animated by one key frame of several holds its values; the other groups keep
  // their defaults.
  TLoaded One = LoadObject(Key("a", "Time=0\ngrps=1\nOpacity=0\n") + Key("b", "Time=1000\ngrps=2\nPosition=30,5\n") +
                           Key("c", "Time=2000\ngrps=1\nOpacity=100\n"));
  for (double T : {0.0, 500.0, 1000.0, 3000.0}) {
    EXPECT_EQ(At(One, T, afPosX), 30) << T;
    EXPECT_EQ(One.Props->Values[afPosY], 5) << T;
    // Row 4 belongs to a group that none of the three key frames animates.
    EXPECT_EQ(One.Props->Values[4], 100) << T;
  }
  // The key frame at 1000 does not take part in Opacity, so the span runs from 0 to 2000: 1500 /
  // 2000 * 100 = 75.
  EXPECT_NEAR(At(One, 1500, 0), 75, 1e-3);
  // First and Last are places in the key frame list, not times; with a single key frame for the
  // group both name that one.
  EXPECT_EQ(One.Props->Spans[fgPos].First, 1);
  EXPECT_EQ(One.Props->Spans[fgPos].Last, 1);
  // Two key frames at one time: a jump.
  TLoaded Jump = LoadObject(Key("a", "Time=0\nOpacity=0\n") + Key("b", "Time=500\nOpacity=10\n") +
                            Key("c", "Time=500\nOpacity=90\n") + Key("d", "Time=1000\nOpacity=100\n"));
  EXPECT_NEAR(At(Jump, 250, 0), 5, 1e-3);
  // At exactly 500 the later of the two key frames counts, so the value is 90. Just before, at
  // 499, it is still 499 / 500 * 10 = 9.98.
  EXPECT_NEAR(At(Jump, 500, 0), 90, 1e-3);
  EXPECT_NEAR(At(Jump, 750, 0), 95, 1e-3);
  EXPECT_NEAR(At(Jump, 499, 0), 9.98f, 1e-3) << "backwards";
}

TEST(KeyFrameEval, SmoothPathsAndZoomedOffsets) {
  const std::string Smooth = Mod("s", "dst=Pos.\nfn=smooth\nSmooth=100\n");
  TLoaded Straight = LoadObject(Key("a", "Position=0,0\n") + Key("b", "Time=1000\nPosition=100,10\n") +
                                Key("c", "Time=2000\nPosition=0,0\n"));
  EXPECT_NEAR(At(Straight, 500, afPosX), 50, 1e-3);
  EXPECT_NEAR(Straight.Props->Values[afPosY], 5, 1e-3);
  TLoaded Curved = LoadObject(Key("a", "Position=0,0\n" + Smooth) + Key("b", "Time=1000\nPosition=100,10\n" + Smooth) +
                              Key("c", "Time=2000\nPosition=0,0\n" + Smooth));
  // The straight path gives 50 here. The curved value agrees with the middle of a Catmull-Rom
  // curve whose first point is repeated: (-0 + 9 * 0 + 9 * 100 - 0) / 16 = 56.25.
  EXPECT_NEAR(At(Curved, 500, afPosX), 56.25, 1e-3);
  // Smoothing must bend only what lies between; at the times of the key frames their own values
  // come out exactly.
  EXPECT_EQ(At(Curved, 1000, afPosX), 100);
  EXPECT_EQ(Curved.Props->Values[afPosY], 10);
  EXPECT_EQ(At(Curved, 0, afPosX), 0);
  EXPECT_EQ(At(Curved, 2000, afPosX), 0);
  // Zoom 100 -> 200, OffsX 0 -> 50: the visible point moves evenly.
  TLoaded Zoom = LoadObject(Key("a", "Zoom=100\nOffsX=0\n") + Key("b", "Time=1000\nZoom=200\nOffsX=50\n"), "Image");
  EXPECT_NEAR(At(Zoom, 500, afZoom), 150, 1e-3);
  // Plain interpolation would give 25 at half time. With the zoom changing, the offset has to run
  // ahead of it and is 50 already.
  EXPECT_NEAR(Zoom.Props->Values[afFrameX], 50, 1e-3);
  TLoaded Flat = LoadObject(Key("a", "Zoom=150\nOffsY=0\n") + Key("b", "Time=1000\nZoom=150\nOffsY=50\n"), "Image");
  // With the same zoom at both ends there is no zoom change to follow, so the offset moves in a
  // straight line: 25 at half, 12.5 at a quarter.
  EXPECT_NEAR(At(Flat, 500, afFrameY), 25, 1e-3);
  EXPECT_NEAR(At(Flat, 250, afFrameY), 12.5, 1e-3);
}

TEST(KeyFrameEval, SingleKeyFrameAndModifiers) {
  TLoaded Plain = LoadObject(Key("a", "Time=500\nOpacity=40\n"));
  // No evaluation was asked for yet, so loading itself has already filled Values.
  EXPECT_EQ(Plain.Props->Values[0], 40);
  // This writes into Values without touching the key frames, so the 7 acts as a marker: a
  // recomputation would replace it.
  Plain.Props->SetFloatParamAt(0, 7);
  Plain.Props->EvaluateAt(800, false);
  EXPECT_EQ(Plain.Props->Values[0], 7) << "nothing changed: not recomputed";
  Plain.K(0)->SetFieldValue(0, 60);
  // The edit marked the list as changed, so this time the values are computed again.
  EXPECT_EQ(At(Plain, 900, 0), 60);

  // One key frame at 1000 in a 3000 ms slide: the fraction runs from 0 to 1 after it.
  TLoaded Tail = LoadObject(Key("a", "Time=1000\nOpacity=100\n" + Mod("m", "dst=Opacity\nfn=Opacity.t*100\n")),
                            "Frame", {3000, 0, 0});
  // Before its key frame the modifier does not act yet: a fraction of 0 would have given 0 and not
  // the stored 100.
  EXPECT_EQ(At(Tail, 500, 0), 100);
  // 500 of the remaining 2000 ms have passed, so the fraction is 0.25 and the result 25.
  EXPECT_NEAR(At(Tail, 1500, 0), 25, 1e-3);
  EXPECT_NEAR(At(Tail, 2000, 0), 50, 1e-3);
  EXPECT_NEAR(At(Tail, 3000, 0), 100, 1e-3);

  // A field modifier reading the current Pos.X; a time modifier reshaping Pos's fraction.
  TLoaded Reads = LoadObject(
      Key("a", "Opacity=0\nPosition=0\n" + Mod("m", "dst=Opacity\nfn=Pos.X\n") + Mod("t", "dst=Pos.t\nfn=value*value\n")) +
      Key("b", "Time=1000\nOpacity=0\nPosition=100\n"));
  // The time modifier turns the fraction 0.5 into 0.25, which puts Pos.X at 25. Opacity reads that
  // new value although its row comes before Pos.X, so the fields have to be interpolated before
  // value modifiers run.
  EXPECT_NEAR(At(Reads, 500, 0), 25, 1e-3);
  EXPECT_NEAR(Reads.Props->Values[afPosX], 25, 1e-3);
  EXPECT_NEAR(Reads.Props->Spans[fgPos].Fraction, 0.25, 1e-9);

  TVykObjectProps* Owner = Reads.Props.Get();
  // The name starts at 1 and is 5 long, so the resolver must keep to the range it is given; the
  // leading x is not part of it.
  const TByteString Pos = TByteString::FromString("xPos.X");
  // The resolver returns a reference that belongs to the caller, and the TRef takes it over
  // without adding one.
  TRef<TCalcFunc> Field(ResolveKeyFrameName(Owner, Pos, 1, 5, false));
  ASSERT_TRUE(Field);
  // The value changes from one evaluation to the next. If the compiler folded it into a constant,
  // modifiers would keep the number read while loading.
  EXPECT_FALSE(Field->Foldable);
  TCalcStack S;
  Field->Calc(S);
  EXPECT_NEAR(S.Top, 25, 1e-3);
  TRef<TCalcFunc> Time(ResolveKeyFrameName(Owner, TByteString::FromString("pos"), 0, 3, true));
  ASSERT_TRUE(Time);
  EXPECT_FALSE(Time->Foldable);
  Time->Calc(S);
  EXPECT_NEAR(S.Top, 0.25, 1e-9);
  // Three names without an answer: a group where a field is wanted, a field that does not exist,
  // and a field where the name of a time is wanted.
  EXPECT_EQ(ResolveKeyFrameName(Owner, TByteString::FromString("Pos"), 0, 3, false), nullptr);
  EXPECT_EQ(ResolveKeyFrameName(Owner, TByteString::FromString("Pos.Q"), 0, 5, false), nullptr);
  EXPECT_EQ(ResolveKeyFrameName(Owner, TByteString::FromString("Pos.X"), 0, 5, true), nullptr);
}

TEST(KeyFrameTiming, ScaleSpansAndDisposal) {
  TLoaded L = LoadObject(Child("c", "{C}", Key("k", "Time=1003\n")) + Key("a", "Time=1001\n") + Key("b", "Time=1003\n"));
  L.Props->KeyFrames.MarkChanged(false);
  L.Props->SetTiming({3000, 0, 0}, 0.5, false);
  // 1001 * 0.5 = 500.5 becomes 500 and 1003 * 0.5 = 501.5 becomes 502: halves go to the even
  // neighbour. Cutting off would give 501 for the second, rounding up 501 for the first.
  EXPECT_EQ(L.K(0)->Time, 500);
  EXPECT_EQ(L.K(1)->Time, 502);
  // The new timing is passed down to the children, whose key frames are scaled in the same way.
  EXPECT_EQ(L.Props->Children.Get(0)->KeyFrames.GetItem(0)->Time, 502);
  EXPECT_EQ(L.Props->Timing.SlideLength, 3000);
  EXPECT_FALSE(L.Props->KeyFrames.IsChanged()) << "an unchanged list stays synchronised";
  L.Props->SetTiming({3000, 0, 0}, 0, false);
  // A scale of 0 is replaced by 1. The time stays at 500 and does not return to 1001, so scaling
  // works on the present times and not on those in the file.
  EXPECT_EQ(L.K(0)->Time, 500);
  EXPECT_EQ(L.Props->TimeScale, 1);

  const auto Span = [](const std::string& Body) {
    TLoaded S = LoadObject(Body, "Frame", {3000, 0, 0});
    // The pair is a start and a length, not a start and an end. Without key frames it is the whole
    // slide; with one it runs to the slide's end, 3000 - 500 = 2500; with more, from the first to
    // the last.
    return S.Props->GetKeyFrameSpan();
  };
  EXPECT_EQ(Span(""), std::make_pair(0.0, 3000.0));
  EXPECT_EQ(Span(Key("a", "Time=500\n")), std::make_pair(500.0, 2500.0));
  EXPECT_EQ(Span(Key("a", "Time=500\n") + Key("b", "Time=2500\n")), std::make_pair(500.0, 2000.0));

  // Releasing a key frame still in its list takes it out.
  TLoaded D = LoadObject(Key("a", "Opacity=0\n") + Key("b", "Time=1000\nOpacity=100\n") + Key("c", "Time=2000\n"));
  EXPECT_NEAR(At(D, 500, 0), 50, 1e-3);
  // This gives up the reference the list holds, so the key frame is destroyed and has to unlink
  // itself. The ones behind it move up and get new indexes.
  D.K(1)->Free();
  ASSERT_EQ(D.Props->KeyFrames.Count, 2);
  EXPECT_EQ(D.K(1)->Node->Key().View(), "c");
  EXPECT_EQ(D.K(1)->Index, 1);
  D.K(1)->Free();
  EXPECT_EQ(D.Props->KeyFrames.Count, 1);
  EXPECT_EQ(D.Props->Spans[0].Last, -1) << "fewer than two key frames: spans reset";
  // The remaining key frame has Opacity 0, and evaluation must not use the spans found when there
  // were three.
  EXPECT_EQ(At(D, 500, 0), 0);

  // A key frame whose Index names another entry: the check fails, and the list loses only
  // that key frame.
  TLoaded M = LoadObject(Key("a", "") + Key("b", "Time=10\n") + Key("c", "Time=20\n"));
  TVykKeyFrame* B = M.K(1);
  // The wrong index points at key frame a. Removal by Index alone would take out a and leave the
  // list holding the destroyed b.
  B->Index = 0;
  EXPECT_NE(AssertTextOf([&] { B->Free(); }), u"<no assertion>");
  ASSERT_EQ(M.Props->KeyFrames.Count, 2);
  EXPECT_EQ(M.K(0)->Node->Key().View(), "a");
  EXPECT_EQ(M.K(1)->Node->Key().View(), "c");
}

TEST(ObjectProps, ObjectSlot) {
  TLoaded L = LoadObject("");
  auto Slide = MakeRef<TVykObjectProps>();
  L.Props->SetObject(Slide);
  // The slot can be filled once only. The refused object is not kept, so Slide is still the one
  // counted below.
  EXPECT_EQ(AssertTextOf([&] { L.Props->SetObject(MakeRef<TVykObjectProps>()); }),
            u"TVykObjectProps: the object slot is already taken");
  // One reference is the test's and one belongs to the properties; the second must go when the
  // properties are destroyed.
  EXPECT_EQ(Slide->RefCount(), 2);
  L.Props.Reset();
  EXPECT_EQ(Slide->RefCount(), 1) << "released with the properties";
}

}  // namespace objectprops_test
