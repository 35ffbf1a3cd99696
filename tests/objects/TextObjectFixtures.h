#pragma once
// Text objects on slides whose show carries the outlines of every text they show in the
// synthetic font, so the sizes measured and drawn do not depend on the installed fonts.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/StringList.h"
#include "objects/SlideObjectFixture.h"
#include "objects/VykText.h"
#include "show/FileAccessor.h"
#include "support/TempDir.h"
#include "text/GlyphCache.h"
#include "text/SynthTextShow.h"
#include "text/Text.h"
#include "text/TextKeys.h"
#include "text/VectorTextStore.h"

namespace text_fixtures {

using namespace objects_fixtures;

// One text a show carries: its font, style bits and lines, and how many lines its outlines
// hold (0: as many as Lines).
struct TShowText {
  std::u16string Font = u"Arial";
  uint8_t Style = 0;
  std::vector<std::u16string> Lines;
  int32_t Outlines = 0;
};

// The stream name of a text's outlines in a show.
inline std::u16string ShowTextStreamName(const TShowText& T) {
  TRef<TStringList> L = MakeRef<TStringList>();
  for (const std::u16string& Line : T.Lines) L->Add(Line);
  TTextParams P = DefaultTextParams;
  P.FontName = T.Font;
  P.Style = T.Style;
  return VectorTextStreamName(TextKeyToVectKey(BuildTextKey(*EscapeKeyLines(*L), P, false)));
}

// "object <Name>:Text" with Lines and a key frame at 0 of ScaleX and ScaleY Scale and KeyLines.
inline std::string TextObj(const std::string& Name, const std::string& Lines, double Scale = 10,
                           const std::string& KeyLines = "") {
  return Obj(Name,
             Lines + "object K:KeyPoint\nTime=0\nScaleX=" + std::to_string(Scale) + "\nScaleY=" +
                 std::to_string(Scale) + "\n" + KeyLines + "end\n",
             "Text");
}

template <class Base = testing::Test>
class TTextObjectTest : public TSlideObjectTest<Base> {
 protected:
  void SetUp() override {
    TSlideObjectTest<Base>::SetUp();
    InitializeText();
    GlyphFontCache->SetOwner(u"");
    GlyphFontCache->Clear();
  }
  void TearDown() override {
    TSlideObjectTest<Base>::TearDown();
    GlyphFontCache->Clear();
  }
  // The slide's host reads a show holding the outlines of Texts (each line of the synthetic
  // text a row of two squares and a triangle) and the synthetic font.
  void UseShow(const std::vector<TShowText>& Texts, const std::string& Name = "texts.show") {
    std::vector<std::pair<std::u16string, std::string>> Entries;
    for (size_t I = 0; I < Texts.size(); ++I) {
      const std::string File = "text" + std::to_string(I) + ".bin";
      const auto Outlines = Texts[I].Outlines > 0 ? Texts[I].Outlines : static_cast<int32_t>(Texts[I].Lines.size());
      Dir.Write(File, synth_text::SynthVectorTextBytes(Outlines));
      Entries.push_back({ShowTextStreamName(Texts[I]), Dir.File(File)});
    }
    Entries.push_back({u"VectTextCache: " + std::u16string(synth_text::SynthKey), synth_text::GlyphCacheFile("good")});
    Show = synth_text::ShowAccessor(Dir, Name, Entries);
    this->Tree.Slide = nullptr;
    this->Tree.Host.Make(Show.Get());
  }
  // Builds Body on a slide of W x H and lays it out at Time.
  void Layout(const std::string& Body, double Time = 0, float W = 1920, float H = 1080) {
    this->Tree.Slide = nullptr;
    this->Tree.Build(Body, {6000, 0, 0}, W, H);
    this->Tree.Slide->SetTime(Time, true);
  }
  TVykText* Text(const std::string& Name) { return this->template Named<TVykText>(Name); }

  TTempDir Dir;
  TRef<TFileAccessor> Show;
};

}  // namespace text_fixtures
