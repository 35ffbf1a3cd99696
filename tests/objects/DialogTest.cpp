// Dialog slides: which section a dialog name opens (the help dialog, custom dialogs by their
// names, any other name as it stands), what the dialog is made with, and how it draws (its
// objects faded by the dialog, no background) on the headless GL device; and a dialog made on
// one thread while another produces the show's slides.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "foundation/Locks.h"
#include "objects/DrawContainer.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectFixtures.h"
#include "objects/ProducerFixture.h"
#include "objects/SlideObjectFixture.h"
#include "objects/SlideProducer.h"
#include "objects/VykDialog.h"
#include "scene/Drawer3D.h"
#include "support/scene/DrawerGLFixture.h"

namespace dialogtest {

using objects_fixtures::Key;
using objects_fixtures::Obj;
using producer_fixtures::ProducerShow;
using producer_fixtures::TProducerShow;

// A dialog section holding Lines and a root container with Body.
std::string DialogSection(const std::string& Name, const std::string& Lines = "", const std::string& Body = "") {
  return "[" + Name + "]\n" + Lines + "object Container:Root\nGUID={" + Name + "}\n" + Body + "end\n";
}

// The section a dialog was loaded from ("" for none).
std::u16string SectionOf(TVykDialog* Dialog) {
  if (!Dialog || !Dialog->Props || !Dialog->Props->Node) return u"";
  auto* Section = dynamic_cast<TIniSection*>(Dialog->Props->Node->Parent());
  return Section ? TIniItem::GetKey(Section) : u"?";
}

TEST(Dialogs, NameOpensItsSection) {
  // custom_dialog1 is given twice: the last one counts, as a key lookup finds it.
  // custom_dialog3 lies beyond a count of 2; custom_dialog01 is no numbered key.
  const std::string Keys =
      "custom_dialog1=Prices\ncustom_dialog2=Prices\ncustom_dialog1=Nope\ncustom_dialog3=Other\n"
      "custom_dialog01=Zero\n";
  const std::string Dialogs = DialogSection("dialog_1_") + DialogSection("dialog_2_", "help=1\nDialogPause=0\n") +
                              DialogSection("dialog_3_") + DialogSection("dialog_other") +
                              DialogSection("dialog_zero", "help=1\n");
  const struct {
    const char* Name;
    const char16_t* UpToTwo;  // the section with "opt_customdialogscount" 2
    const char16_t* UpToAll;  // and with 2^31 - 1
  } Cases[] = {
      {"help", u"dialog_2_", u"dialog_2_"},
      {"prices", u"dialog_2_", u"dialog_2_"},
      {"PRICES", u"dialog_2_", u"dialog_2_"},
      {"nope", u"dialog_1_", u"dialog_1_"},
      {"other", u"dialog_other", u"dialog_3_"},
      {"zero", u"dialog_zero", u"dialog_zero"},
      {"Help", u"", u""},
      {"missing", u"", u""},
      {"", u"", u""},
  };
  for (const char* Count : {"2", "2147483647"}) {
    TProducerShow S(ProducerShow({5000}, Keys + "opt_customdialogscount=" + Count + "\n", {}, Dialogs), {1600, 1000});
    for (const auto& C : Cases) {
      SCOPED_TRACE(std::string(C.Name) + " of " + Count);
      const std::u16string Name(C.Name, C.Name + std::char_traits<char>::length(C.Name));
      TRef<TVykDialog> D = S.Producer->ProduceDialog(Name);
      const std::u16string Expected = std::string(Count) == "2" ? C.UpToTwo : C.UpToAll;
      EXPECT_EQ(SectionOf(D.Get()), Expected);
      if (!D) continue;
      EXPECT_EQ(D->Name, Name);
      EXPECT_EQ(D->Fade, 0);
      EXPECT_EQ(D->DialogPause, Expected != u"dialog_2_");
      EXPECT_EQ(D->SlideNumber, -1);
      EXPECT_EQ(D->LoopIndex, 0);
      EXPECT_EQ(D->Start, 0);
      EXPECT_EQ(D->End, 0);
      EXPECT_EQ(D->Producer, S.Producer.Get());
      EXPECT_FLOAT_EQ(D->GetSize().X, 1600);
      EXPECT_FLOAT_EQ(D->GetSize().Y, 900);
      EXPECT_FLOAT_EQ(D->ScaleX(), 100);
      EXPECT_DOUBLE_EQ(D->LastTime, 0) << "timed at 0";
    }
  }

  // The help probe stops at the first number without a section.
  TProducerShow Gap(ProducerShow({5000}, "", {}, DialogSection("dialog_1_") + DialogSection("dialog_3_", "help=1\n")));
  EXPECT_EQ(Gap.Producer->ProduceDialog(u"help"), nullptr);
}

class TDialogDrawing : public objects_fixtures::TSlideObjectTest<scenegl_support::TDrawerGLFixture> {
 protected:
  void SetUp() override {
    TSlideObjectTest::SetUp();
    OpenDrawer(64, 64);
  }
};

TEST_F(TDialogDrawing, ObjectsFadeWithTheDialogOverWhatIsThere) {
  // A white 32 x 32 box of Opacity 80 in the middle of a 64 x 64 dialog.
  const std::string Box = Obj("A", "Size=32,32\nFitMode=None\nColor1=#FFFFFF\n" + Key(0, "Opacity=80\n"), "Box");
  TProducerShow S(ProducerShow({5000}, "opt_scr_width=64\nopt_scr_height=64\n", {},
                               DialogSection("dialog_Note", "", Box)),
                  {64, 64});
  TRef<TVykDialog> D = S.Producer->ProduceDialog(u"Note");
  ASSERT_NE(D, nullptr);
  ASSERT_EQ(D->ChildCount(), 1);
  // The clear colour stands for the show under the dialog: a dialog draws no background.
  const uint32_t Under = 0xFF000080;
  const struct {
    float Fade;
    int32_t Opacity;
  } Cases[] = {{50, 40}, {100, 80}, {0, 0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Fade);
    D->Fade = C.Fade;
    EXPECT_FLOAT_EQ(D->GetChild(0)->GetOpacity(), static_cast<float>(C.Opacity));
    Screen->Clear(Under, true);
    Drawer->DrawItem(D.Get(), Full);
    const scenegl_support::TImage F = ImageOf(*Frame());
    if (const char* Dump = std::getenv("DIALOGTEST_DUMP")) {
      std::string Ppm = "P6 64 64 255\n";
      for (uint32_t P : F.Px) Ppm += {char((P >> 16) & 255), char((P >> 8) & 255), char(P & 255)};
      std::ofstream(std::string(Dump) + std::to_string(int(C.Fade)) + ".ppm", std::ios::binary) << Ppm;
    }
    EXPECT_EQ(F.At(4, 4) & 0xFFFFFF, Under & 0xFFFFFF) << "outside the box";
    EXPECT_EQ(F.At(60, 60) & 0xFFFFFF, Under & 0xFFFFFF) << "outside the box";
    // White at the opacity over the colour under it.
    const double A = C.Opacity / 100.0;
    const uint32_t Grey = static_cast<uint32_t>(std::lround(255 * A));
    const uint32_t Blue = static_cast<uint32_t>(std::lround(255 * A + 128 * (1 - A)));
    EXPECT_LE(MaxDifference({1, 1, {F.At(32, 32) & 0xFFFFFF}}, {1, 1, {(Grey << 16) | (Grey << 8) | Blue}}), 3)
        << std::hex << F.At(32, 32);
  }
}

// A dialog made on this thread while another thread produces the slides of the same show:
// both read the project under its lock (a run under ThreadSanitizer shows it clean), which
// every production waits for.
TEST(Dialogs, MadeWhileTheLoaderProducesSlides) {
  const TObjectFactoryFunc Saved = ObjectFactoryHook;
  ObjectFactoryHook = &CreateSlideObject;
  {
    const std::string Box = Obj("A", "Size=32,32\nColor1=#FF0000\n" + Key(0, "Opacity=80\n") + Key(3000), "Box");
    TProducerShow S(ProducerShow({5000, 10000, 15000}, "opt_customdialogscount=1\ncustom_dialog1=Prices\n",
                                 {Box, Box, Box}, DialogSection("dialog_1_", "help=1\n", Box)),
                    {320, 180});
    std::atomic<bool> Stop{false};
    std::atomic<int32_t> Produced{0};
    std::thread Loader([&] {
      for (int32_t I = -1; !Stop.load(); I = I < 6 ? I + 1 : -1) {
        TRef<TDrawContainer> C = S.Producer->Produce(I);
        if (C->Slide) C->SetTime(C->Begin + 100);
        Produced.fetch_add(1);
      }
    });
    for (int32_t I = 0; I < 40 || Produced.load() < 20; ++I) {
      TRef<TVykDialog> D = S.Producer->ProduceDialog(I % 2 ? u"help" : u"prices");
      if (!D) {
        ADD_FAILURE() << "no dialog at " << I;
        break;
      }
      EXPECT_EQ(D->ChildCount(), 1);
    }
    Stop = true;
    Loader.join();

    // Each production waits while another thread holds the project's lock.
    const std::function<void()> Productions[] = {
        [&] { S.Producer->ProduceDialog(u"help"); },
        [&] { S.Producer->Produce(1); },
        [&] { S.Producer->Produce(-1); },
        [&] { S.Producer->ProduceEffectSlide(S.Source->Project()->FindSection(u"dialog_1_")); },
    };
    for (const auto& Production : Productions) {
      S.Source->ProjectLock().Enter();
      TRef<TEvent> Done = MakeRef<TEvent>();
      std::thread Other([&] {
        Production();
        Done->SetEvent();
      });
      EXPECT_FALSE(Done->WaitFor(50)) << "made without the project lock";
      S.Source->ProjectLock().Leave();
      EXPECT_TRUE(Done->WaitFor(10000));
      Other.join();
    }
  }
  ObjectFactoryHook = Saved;
}

}  // namespace dialogtest
