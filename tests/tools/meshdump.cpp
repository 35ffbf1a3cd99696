// meshdump: prints, as JSON, what the scene's transition geometry gives.
//   meshdump cells X0,X1,.. Y0,Y1,.. [--each]
//                                      the separator's cells for the triangles on standard
//                                      input (nine numbers each: x y alpha three times);
//                                      with --each, one set of cells per triangle
//   meshdump filter KIND [--rect L,T,R,B] [--out L,T,R,B] [--clip L,T,R,B]
//            [--grid X0,X1,..:Y0,Y1,..] [--time T] [--duration D] [--edge E]
//            [--center CX,CY] [--reverse]
//                                      the tile operations the filter emits; KIND is alpha,
//                                      slide:N, push:N, circle, hlines, vlines, diag:F,V,
//                                      rhomb, square or random:COLS,ROWS,SEED,SPREAD
//   meshdump effect KIND [--options B0,B1,..] [--ints I0,..] [--floats F0,..] [--smooth S]
//            [--rect ..] [--out ..] [--clip ..] [--grid ..] [--time T] [--duration D] [--draws N]
//            [--times T1,T2,..]
//                                      the filter the transition factory makes for a
//                                      descriptor (option bytes as given), its settings and
//                                      the tile operations of N draws (1 by default); the
//                                      class is "none" when the factory makes no filter;
//                                      with --times, {"frames": [...]} with one such object
//                                      per time, each from a new filter
//   meshdump lcg SEED N                N steps of the global generator from SEED
// Exit status 1 with a message on standard error on bad arguments.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/TextConv.h"
#include "scene/transitions/BroomEffect.h"
#include "scene/transitions/CardEffects.h"
#include "scene/transitions/ClockEffect.h"
#include "scene/transitions/MeshSeparator.h"
#include "scene/transitions/Random.h"
#include "scene/transitions/RandomFilter.h"
#include "scene/transitions/RollEffect.h"
#include "scene/transitions/ShapeFilters.h"
#include "scene/transitions/SlideFilters.h"
#include "scene/transitions/TransitionFactory.h"
#include "show/VykEffect.h"
#include "support/scene/RecordingController.h"

namespace {
namespace meshdump_tool {

// Nine significant digits are enough to bring a float back exactly when the text is read again, so
// a float of 0.1 is printed as 0.100000001 and two different floats never print alike.
std::string Num(double V) {
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%.9g", V);
  return Buf;
}

// Accepts S only when strtod consumes it to the last character, so "12x" is refused. Every failure
// is thrown as a runtime_error, which main turns into a message and exit status 1.
double ParseNumber(const std::string& S) {
  char* End = nullptr;
  const double V = std::strtod(S.c_str(), &End);
  // The empty test is needed because strtod stops at the terminator of an empty string too, which
  // would otherwise pass as the number 0.
  if (S.empty() || *End != '\0') throw std::runtime_error("not a number: " + S);
  return V;
}

// Cuts S at its commas and parses each piece: "0,50,100" has commas at 1 and 4 and gives 0, 50 and
// 100. An empty piece throws in ParseNumber, so "1,,2", "1," and "" are all refused, and a
// returned list holds at least one value.
std::vector<double> ParseList(const std::string& S) {
  std::vector<double> Result;
  size_t Start = 0;
  while (true) {
    const size_t Comma = S.find(',', Start);
    // After the last comma the length is npos, which makes substr take the rest of the text. The
    // piece is pushed before the loop tests for the end, so a text without commas still gives its
    // one value.
    Result.push_back(ParseNumber(S.substr(Start, Comma == std::string::npos ? std::string::npos : Comma - Start)));
    if (Comma == std::string::npos) break;
    Start = Comma + 1;
  }
  return Result;
}

std::vector<float> ParseBounds(const std::string& S) {
  std::vector<float> Result;
  for (const double V : ParseList(S)) Result.push_back(static_cast<float>(V));
  return Result;
}

// Takes the numbers in the order left, top, right, bottom and drops their fractions toward zero,
// so 10.9 becomes 10 and -10.9 becomes -10. Only the count is checked; the edges are not compared
// with each other.
TRect ParseRect(const std::string& S) {
  const std::vector<double> V = ParseList(S);
  if (V.size() != 4) throw std::runtime_error("a rectangle needs four numbers: " + S);
  return TRect{static_cast<int32_t>(V[0]), static_cast<int32_t>(V[1]), static_cast<int32_t>(V[2]),
               static_cast<int32_t>(V[3])};
}

// Walks the grid row by row, with XHigh and YHigh as exclusive limits. Cells without points are
// written as well, with empty lists, so a reader finds XHigh times YHigh entries whatever the
// triangles covered.
std::string CellsJson(const T2DSeparator& Sep) {
  std::string S = "{\"cells\":[";
  bool First = true;
  for (int32_t IY = 0; IY < Sep.YHigh; ++IY) {
    for (int32_t IX = 0; IX < Sep.XHigh; ++IX) {
      const TCell& C = Sep.GetCell(IX, IY);
      // The separator goes in front of each cell, so no comma follows the last one. First has to
      // be cleared only after it was used here.
      S += First ? "\n " : ",\n ";
      First = false;
      S += "{\"ix\":" + std::to_string(IX) + ",\"iy\":" + std::to_string(IY) + ",\"points\":[";
      for (int32_t I = 0; I < C.PointCount; ++I) {
        if (I) S += ",";
        S += "[" + Num(C.Points[I].X) + "," + Num(C.Points[I].Y) + "," + Num(C.Points[I].Alpha) + "]";
      }
      S += "],\"polyEnds\":[";
      for (int32_t I = 0; I < C.PolyCount; ++I) S += (I ? "," : "") + std::to_string(C.PolyEnds[I]);
      S += "]}";
    }
  }
  return S + "]}\n";
}

int RunCells(int argc, char** argv) {
  // --each: the cells of every triangle on its own, as a JSON array (emptied between them).
  const bool Each = argc == 5 && std::string(argv[4]) == "--each";
  // Five arguments pass only when the last is --each; any other word there leaves Each false and
  // ends in the usage message, as does a wrong count.
  if (argc != 4 && !Each) throw std::runtime_error("usage: meshdump cells X0,X1,.. Y0,Y1,.. [--each]");
  const std::vector<float> XB = ParseBounds(argv[2]), YB = ParseBounds(argv[3]);
  TRef<T2DSeparator> Sep = MakeRef<T2DSeparator>(XB, YB);
  // Standard input is read word by word through ParseNumber, so a malformed word throws.
  // Extracting floats directly from the stream would end the loop quietly at that word. The whole
  // input is parsed before anything is printed.
  std::vector<float> Numbers;
  std::string Word;
  while (std::cin >> Word) Numbers.push_back(static_cast<float>(ParseNumber(Word)));
  // Three corners of three numbers make nine per triangle. Empty input passes the test: it prints
  // the cells of a separator that got no triangle, or "[]" with --each.
  if (Numbers.size() % 9 != 0) throw std::runtime_error("the input is not a list of triangles");
  if (Each) std::cout << "[";
  for (size_t I = 0; I < Numbers.size(); I += 9) {
    const TPointInfo Tri[3] = {PointInfo(Numbers[I], Numbers[I + 1], Numbers[I + 2]),
                               PointInfo(Numbers[I + 3], Numbers[I + 4], Numbers[I + 5]),
                               PointInfo(Numbers[I + 6], Numbers[I + 7], Numbers[I + 8])};
    Sep->AddPolygon(Tri);
    if (Each) {
      std::cout << (I ? "," : "") << CellsJson(*Sep);
      Sep->Clear();
    }
  }
  std::cout << (Each ? "]\n" : CellsJson(*Sep));
  return 0;
}

// Splits Kind at its first colon into a name and a list of values: "diag:1,0" gives "diag" with 1
// and 0. Without a colon, npos makes substr return the whole text and the list stays empty. CX, CY
// and Reverse come from separate options and reach only the filters that take them.
TRef<TDrawFilter> MakeFilter(const std::string& Kind, float CX, float CY, bool Reverse) {
  const size_t Colon = Kind.find(':');
  const std::string Name = Kind.substr(0, Colon);
  const std::vector<double> Args = Colon == std::string::npos ? std::vector<double>{} : ParseList(Kind.substr(Colon + 1));
  // Kinds that index Args call this first, so the accesses below stay inside the list: "slide"
  // without a value throws here instead of reading Args[0].
  auto Need = [&](size_t N) {
    if (Args.size() != N) throw std::runtime_error("wrong number of values for " + Name);
  };
  TRef<TDrawFilter> F;
  if (Name == "alpha") {
    F = MakeRef<TAlphaFilter>();
  } else if (Name == "slide") {
    Need(1);
    F = MakeRef<TSlideFilter>(static_cast<int32_t>(Args[0]));
  } else if (Name == "push") {
    Need(1);
    F = MakeRef<TPushFilter>(static_cast<int32_t>(Args[0]), nullptr);
  } else if (Name == "circle") {
    // The circle is the one kind that takes Reverse in its constructor; the assignment at the end
    // of the function then sets the field for it as for the others.
    F = MakeRef<TCircleFilter>(CX, CY, Reverse);
  } else if (Name == "hlines") {
    F = MakeRef<THLines>(CX, CY);
  } else if (Name == "vlines") {
    F = MakeRef<TVLines>(CX, CY);
  } else if (Name == "diag") {
    Need(2);
    F = MakeRef<TDiagLines>(static_cast<int32_t>(Args[0]), static_cast<int32_t>(Args[1]));
  } else if (Name == "rhomb") {
    F = MakeRef<TRhombFilter>(CX, CY);
  } else if (Name == "square") {
    F = MakeRef<TSquareFilter>(CX, CY);
  } else if (Name == "random") {
    Need(4);
    // Held under its own type first, because Spread is set through TRandomFilter before the filter
    // is passed on as a TDrawFilter. The first three values are cut to integers; the spread keeps
    // its fraction.
    TRef<TRandomFilter> R = MakeRef<TRandomFilter>(static_cast<int32_t>(Args[0]), static_cast<int32_t>(Args[1]),
                                                   static_cast<int32_t>(Args[2]));
    R->Spread = static_cast<float>(Args[3]);
    F = R;
  } else {
    throw std::runtime_error("unknown filter: " + Kind);
  }
  // Only ever switches the field on. Without --reverse the value the filter was constructed with
  // stays.
  if (Reverse) F->Reverse = true;
  return F;
}

// Collects all options first, then fills in the defaults that depend on them, then makes, sets up
// and draws the filter. The options may therefore come in any order, and a repeated one replaces
// its earlier value.
int RunFilter(int argc, char** argv) {
  if (argc < 3) throw std::runtime_error("usage: meshdump filter KIND [options]");
  TRect Rect{0, 0, 400, 300};
  TRect Out{}, Clip{};
  bool HasOut = false, HasClip = false, Reverse = false;
  std::vector<float> XB, YB;
  double Time = 0, Duration = 1, Edge = 0, CX = 0.5, CY = 0.5;
  for (int I = 3; I < argc; ++I) {
    const std::string Opt = argv[I];
    // This is the only option without a value, so it is handled before the test that a further
    // argument exists; otherwise it could not stand last on the command line.
    if (Opt == "--reverse") {
      Reverse = true;
      continue;
    }
    if (I + 1 >= argc) throw std::runtime_error("missing value after " + Opt);
    const std::string Value = argv[++I];
    if (Opt == "--rect") {
      Rect = ParseRect(Value);
    } else if (Opt == "--out") {
      Out = ParseRect(Value);
      HasOut = true;
    } else if (Opt == "--clip") {
      Clip = ParseRect(Value);
      HasClip = true;
    } else if (Opt == "--grid") {
      // The part before the colon gives the column bounds and the part after it the row bounds:
      // "0,200,400:0,300" describes two columns and one row.
      const size_t Colon = Value.find(':');
      if (Colon == std::string::npos) throw std::runtime_error("a grid is X bounds:Y bounds");
      XB = ParseBounds(Value.substr(0, Colon));
      YB = ParseBounds(Value.substr(Colon + 1));
    } else if (Opt == "--time") {
      Time = ParseNumber(Value);
    } else if (Opt == "--duration") {
      Duration = ParseNumber(Value);
    } else if (Opt == "--edge") {
      Edge = ParseNumber(Value);
    } else if (Opt == "--center") {
      const std::vector<double> C = ParseList(Value);
      if (C.size() != 2) throw std::runtime_error("a centre needs two numbers");
      CX = C[0];
      CY = C[1];
    } else {
      throw std::runtime_error("unknown option " + Opt);
    }
  }
  // The defaults chain from rect to out to clip, so the order of these two lines matters. With
  // only --rect 0,0,200,100 all three are that rectangle; with --out as well, the clip follows the
  // out rectangle.
  if (!HasOut) Out = Rect;
  if (!HasClip) Clip = Out;
  // An empty XB means that no --grid was given, since a parsed list is never empty and both lists
  // are set together. The grid is then a single tile that spans the out rectangle.
  if (XB.empty()) {
    XB = {static_cast<float>(Out.Left), static_cast<float>(Out.Right)};
    YB = {static_cast<float>(Out.Top), static_cast<float>(Out.Bottom)};
  }
  TRef<TDrawFilter> F = MakeFilter(argv[2], static_cast<float>(CX), static_cast<float>(CY), Reverse);
  F->Init(Rect, static_cast<float>(Duration), static_cast<float>(Edge));
  F->OutRect = Out;
  F->SetTime(static_cast<float>(Time));
  // Stands in for a real drawing target: the filter draws into it, and the operations to print are
  // read back from its Ops. Grid and clip have to be set before Draw is called.
  TRef<TRecordingController> C = MakeRef<TRecordingController>();
  C->SetGrid(XB, YB);
  C->Clip = Clip;
  F->Draw(C.Get());
  std::string S = "{\"progress\":" + Num(F->Progress());
  // The cast tells whether the filter has a distance and a centre; for the other kinds the two
  // fields are left out of the JSON altogether.
  if (auto* Common = dynamic_cast<TCommonFilter*>(F.Get()))
    S += ",\"maxDist\":" + Num(Common->MaxDist) + ",\"center\":[" + Num(Common->Center.X) + "," + Num(Common->Center.Y) + "]";
  if (auto* Random = dynamic_cast<TRandomFilter*>(F.Get())) {
    // Values is indexed by column first, so the row loop has to be the outer one: two columns and
    // two rows print [0][0], [1][0], [0][1], [1][1].
    S += ",\"values\":[";
    // Row by row, the order they were drawn in.
    for (int32_t IY = 0; IY < Random->Rows; ++IY)
      for (int32_t IX = 0; IX < Random->Cols; ++IX) S += (IX || IY ? "," : "") + std::to_string(Random->Values[IX][IY]);
    S += "]";
  }
  S += ",\"ops\":" + TileOpsToJson(C->Ops) + "}\n";
  std::cout << S;
  return 0;
}

// The filter's class and the settings the checks compare.
std::string EffectSettings(TDrawFilter* F) {
  // Each field brings its own leading comma, so it can only follow something already written; that
  // is why every branch starts with "class". Flags and integers pass through double and print as
  // plain numbers, a flag as 0 or 1.
  auto Field = [](const char* Name, double V) { return std::string(",\"") + Name + "\":" + Num(V); };
  std::string S;
  // The first cast that succeeds decides the branch, so a class has to be tested ahead of any
  // class it derives from.
  if (auto* B = dynamic_cast<TBroomEffect*>(F)) {
    S = "\"class\":\"TBroomEffect\"" + Field("direction", B->Direction) + Field("broomOffset", B->BroomOffset) +
        Field("startAngle", B->StartAngle) + Field("angleRange", B->AngleRange);
    // The geometry object is reached through a pointer that may be unset, so its fields appear
    // only when it exists. The clock and roll branches do the same with Arrow and Roller.
    if (B->Broom)
      S += Field("softAngle", B->Broom->SoftAngle) + Field("pivotX", B->Broom->CenterX) + Field("pivotY", B->Broom->CenterY) +
           Field("endAngle", B->Broom->EndAngle);
  } else if (auto* C = dynamic_cast<TClockEffect*>(F)) {
    S = "\"class\":\"TClockEffect\"" + Field("mirror", C->Mirror) + Field("centerFracX", C->CenterFracX) +
        Field("centerFracY", C->CenterFracY);
    if (C->Arrow)
      S += Field("centerX", C->Arrow->CenterX) + Field("centerY", C->Arrow->CenterY) + Field("softWidth", C->Arrow->SoftWidth) +
           Field("angle", C->Arrow->CurrentAngle);
  } else if (auto* R = dynamic_cast<TRollEffect2*>(F)) {
    S = "\"class\":\"TRollEffect2\"" + Field("rollMode", R->RollMode) + Field("direction", R->Direction) +
        Field("fullTurn", R->FullTurn) + Field("rollRadius", R->RollRadius) + Field("solidBack", R->SolidBack) +
        Field("backB", R->BackColor.B) + Field("backG", R->BackColor.G) + Field("backR", R->BackColor.R) +
        Field("perspective", R->Perspective) + Field("depthFactor", R->DepthFactor) + Field("startPos", R->StartPos) +
        Field("endPos", R->EndPos);
    if (R->Roller) S += Field("silhouette", R->Roller->Silhouette) + Field("maxAngle", R->Roller->MaxAngle);
  } else if (auto* O = dynamic_cast<TOverturnEffect*>(F)) {
    S = "\"class\":\"TOverturnEffect\"" + Field("direction", O->Direction) + Field("ease", O->Ease) +
        Field("depthScale", O->DepthScale) + Field("angle", O->CurrentAngle());
  } else if (auto* T = dynamic_cast<TTwoSlidesEffect*>(F)) {
    S = "\"class\":\"TTwoSlidesEffect\"" + Field("direction", T->Direction) + Field("depthScale", T->DepthScale) +
        Field("sideScale", T->SideScale) + Field("tiltAngle", T->TiltAngle);
  } else if (auto* Sh = dynamic_cast<TCommonFilter*>(F)) {
    // The last name is what remains when the five casts fail. A further class derived from
    // TCommonFilter needs a cast of its own here to be reported under its own name.
    const char* Name = dynamic_cast<TCircleFilter*>(F)  ? "TCircleFilter"
                       : dynamic_cast<THLines*>(F)      ? "THLines"
                       : dynamic_cast<TVLines*>(F)      ? "TVLines"
                       : dynamic_cast<TDiagLines*>(F)   ? "TDiagLines"
                       : dynamic_cast<TRhombFilter*>(F) ? "TRhombFilter"
                                                        : "TSquareFilter";
    S = std::string("\"class\":\"") + Name + "\"" + Field("centerX", Sh->CenterX) + Field("centerY", Sh->CenterY);
    if (auto* D = dynamic_cast<TDiagLines*>(F)) S += Field("mode", D->Mode) + Field("flip", D->Flip);
  } else if (auto* Rn = dynamic_cast<TRandomFilter*>(F)) {
    S = "\"class\":\"TRandomFilter\"" + Field("cols", Rn->Cols) + Field("rows", Rn->Rows) + Field("spread", Rn->Spread);
  } else if (auto* P = dynamic_cast<TPushFilter*>(F)) {
    S = "\"class\":\"TPushFilter\"" + Field("direction", P->Direction);
  } else if (auto* Sl = dynamic_cast<TSlideFilter*>(F)) {
    S = "\"class\":\"TSlideFilter\"" + Field("direction", Sl->Direction);
  } else {
    // Reached when no cast above matched; a new filter class needs its own branch before this one.
    S = "\"class\":\"TAlphaFilter\"";
  }
  return S + Field("reverse", F->Reverse) + Field("edgeWidth", F->EdgeWidth) + Field("duration", F->Duration);
}

// Builds the descriptor from the options, then asks the factory for a filter once per requested
// time. KIND is a number here, unlike the names RunFilter takes. The three parameter lists are
// appended to, so repeating --ints adds values, while the other options replace what was set
// before.
int RunEffect(int argc, char** argv) {
  if (argc < 3) throw std::runtime_error("usage: meshdump effect KIND [options]");
  TRef<TVykEffect> E = TVykEffect::Create(static_cast<int32_t>(ParseNumber(argv[2])));
  TRect Rect{0, 0, 400, 300};
  TRect Out{}, Clip{};
  bool HasOut = false, HasClip = false;
  std::vector<float> XB, YB;
  double Duration = 1, Smooth = 0;
  std::vector<double> Times{0};
  bool Frames = false;
  long Draws = 1;
  for (int I = 3; I < argc; ++I) {
    const std::string Opt = argv[I];
    if (I + 1 >= argc) throw std::runtime_error("missing value after " + Opt);
    const std::string Value = argv[++I];
    if (Opt == "--options") {
      for (const double V : ParseList(Value)) {
        // Checked before the cast, because a value such as 256 would not fit the byte and would be
        // stored as something else.
        if (V < 0 || V > 255) throw std::runtime_error("an option is a byte: " + Value);
        E->Options.push_back(static_cast<uint8_t>(V));
      }
    } else if (Opt == "--ints") {
      // Going through 64 bits lets a value be written as unsigned: 4294967295 fits there and then
      // becomes -1 as a 32-bit integer. A direct conversion from a double outside the 32-bit range
      // would be undefined.
      for (const double V : ParseList(Value)) E->IntParams.push_back(static_cast<int32_t>(static_cast<int64_t>(V)));
    } else if (Opt == "--floats") {
      for (const double V : ParseList(Value)) E->FloatParams.push_back(static_cast<float>(V));
    } else if (Opt == "--smooth") {
      Smooth = ParseNumber(Value);
    } else if (Opt == "--rect") {
      Rect = ParseRect(Value);
    } else if (Opt == "--out") {
      Out = ParseRect(Value);
      HasOut = true;
    } else if (Opt == "--clip") {
      Clip = ParseRect(Value);
      HasClip = true;
    } else if (Opt == "--grid") {
      const size_t Colon = Value.find(':');
      if (Colon == std::string::npos) throw std::runtime_error("a grid is X bounds:Y bounds");
      XB = ParseBounds(Value.substr(0, Colon));
      YB = ParseBounds(Value.substr(Colon + 1));
    } else if (Opt == "--time") {
      // Replaces the list with one time but leaves Frames alone; only --times asks for the
      // "frames" wrapper, even when it names a single time.
      Times = {ParseNumber(Value)};
    } else if (Opt == "--times") {
      Times = ParseList(Value);
      Frames = true;
    } else if (Opt == "--duration") {
      Duration = ParseNumber(Value);
    } else if (Opt == "--draws") {
      Draws = static_cast<long>(ParseNumber(Value));
      if (Draws < 0 || Draws > 100) throw std::runtime_error("draws out of range");
    } else {
      throw std::runtime_error("unknown option " + Opt);
    }
  }
  if (!HasOut) Out = Rect;
  if (!HasClip) Clip = Out;
  if (XB.empty()) {
    XB = {static_cast<float>(Out.Left), static_cast<float>(Out.Right)};
    YB = {static_cast<float>(Out.Top), static_cast<float>(Out.Bottom)};
  }
  std::string S = Frames ? "{\"frames\":[" : "";
  for (size_t K = 0; K < Times.size(); ++K) {
    if (K) S += ",\n";
    // A new filter and a new controller for each time keep the state of one frame out of the next.
    // Rect, duration and smoothing go in through the factory, so no Init call follows as in
    // RunFilter.
    TRef<TDrawFilter> F = CreateTransitionFilter(Rect, E.Get(), Duration, Smooth, nullptr);
    if (!F) {
      // The comma was already written at the top of the loop, so skipping the rest keeps the list
      // well formed.
      S += "{\"class\":\"none\"}";
      continue;
    }
    F->OutRect = Out;
    F->SetTime(static_cast<float>(Times[K]));
    TRef<TRecordingController> C = MakeRef<TRecordingController>();
    C->SetGrid(XB, YB);
    C->Clip = Clip;
    // All draws go to the same filter and controller. With --draws 0 the filter is never drawn,
    // and its settings are printed as they stand after SetTime.
    for (long I = 0; I < Draws; ++I) F->Draw(C.Get());
    // Settings and progress are read after the draws, so they include whatever drawing changed in
    // the filter.
    S += "{" + EffectSettings(F.Get()) + ",\"progress\":" + Num(F->Progress()) + ",\"ops\":" + TileOpsToJson(C->Ops) + "}";
  }
  std::cout << S << (Frames ? "]}\n" : "\n");
  return 0;
}

int RunLcg(int argc, char** argv) {
  if (argc != 4) throw std::runtime_error("usage: meshdump lcg SEED N");
  // Seeds the state that NextGlobal steps, so it has to come before the loop. The way through 64
  // bits accepts a seed written as unsigned, as with --ints.
  SetGlobalSeed(static_cast<int32_t>(static_cast<int64_t>(ParseNumber(argv[2]))));
  const long N = static_cast<long>(ParseNumber(argv[3]));
  // The limit bounds the text, which is gathered in memory before it is printed. N = 0 is allowed
  // and gives an empty list.
  if (N < 0 || N > 10000000) throw std::runtime_error("N out of range");
  std::string S = "{\"values\":[";
  for (long I = 0; I < N; ++I) S += (I ? "," : "") + std::to_string(NextGlobal());
  S += "]}\n";
  std::cout << S;
  return 0;
}

}  // namespace meshdump_tool
}  // namespace

// Picks the mode from the first argument and returns that function's status. An unknown or absent
// mode, a failed assertion and any standard exception each print a message and fall through to the
// final return of 1.
int main(int argc, char** argv) {
  try {
    const std::string Mode = argc > 1 ? argv[1] : "";
    if (Mode == "cells") return meshdump_tool::RunCells(argc, argv);
    if (Mode == "filter") return meshdump_tool::RunFilter(argc, argv);
    if (Mode == "effect") return meshdump_tool::RunEffect(argc, argv);
    if (Mode == "lcg") return meshdump_tool::RunLcg(argc, argv);
    std::cerr << "usage: meshdump cells|filter|effect|lcg ...\n";
  } catch (const EAssertionFailed& E) {
    // Caught apart from the standard exceptions because its text comes from Message() and has to
    // be converted to UTF-8 first.
    std::cerr << "meshdump: assertion failed: " << ToUtf8(E.Message()) << "\n";
  } catch (const std::exception& E) {
    std::cerr << "meshdump: " << E.what() << "\n";
  }
  return 1;
}
