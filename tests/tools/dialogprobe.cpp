// dialogprobe msgbox [--caption TEXT] [--icon 0-6] [--default N] [--cancel N]
//   [--check TEXT [--checked]] [--palette light|dark] [--dump FILE [--dpi X,Y]] TEXT [BUTTON...]
// Shows the toolkit's message box without an owner on the SDL backend, for window tests driven
// by xdotool. Once the box runs it prints "ready", "dpi <x> <y>", "client <left> <top> <width>
// <height>" and one "button <i> <left> <top> <width> <height>" per button (screen
// coordinates); when it closes, "result <index>" and, with a check box, "checked <0|1>". With
// --dump the same box is drawn on the headless backend (at --dpi) and its presented pixels are
// written to FILE as PAM instead.
// dialogprobe inputbox [--caption TEXT] [--label TEXT] [--password] [--choices TEXT] [--text TEXT]
//   [--ok TEXT] [--cancel TEXT]
// Shows the toolkit's input box without an owner on the SDL backend: prints "ready" once it
// shows, then "ok <text>" when OK ended it, else "cancel". Exit 0; 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "appframe/AppPostman.h"
#include "appframe/BackendDrawForm.h"
#include "appframe/BackendFormController.h"
#include "appframe/BackendMenuServices.h"
#include "appframe/PlatformApplication.h"
#include "appframe/Screen.h"
#include "appframe/wnd/Platform.h"
#include "appframe/wnd/headless/HeadlessPixelStore.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"
#include "common/PamWriter.h"
#include "controls/AskUser.h"
#include "controls/Controls.h"
#include "controls/DrawFormServices.h"
#include "controls/FrameButton.h"
#include "controls/FrameInputBox.h"
#include "controls/FrameMessageBox.h"
#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "imaging/DirectBitmap.h"
#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"
#include "text/Text.h"
#include "text/freetype/FreeTypeFontUtils.h"

namespace {
namespace dialogprobe_impl {

void Line(const std::string& Text) {
  std::fputs((Text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

int Usage() {
  std::fputs(
      "usage: dialogprobe msgbox [--caption TEXT] [--icon 0-6] [--default N] [--cancel N] [--check TEXT "
      "[--checked]] [--palette light|dark] [--dump FILE [--dpi X,Y]] TEXT [BUTTON...]\n"
      "       dialogprobe inputbox [--caption TEXT] [--label TEXT] [--password] [--choices TEXT] [--text TEXT] "
      "[--ok TEXT] [--cancel TEXT]\n",
      stderr);
  return 2;
}

// A whole decimal number in [Min, Max].
bool ParseInt(const char* S, long Min, long Max, int32_t& Value) {
  char* End = nullptr;
  const long V = std::strtol(S, &End, 10);
  if (!End || End == S || *End || V < Min || V > Max) return false;
  Value = static_cast<int32_t>(V);
  return true;
}

struct TOptions {
  bool InputBox = false;
  std::string Label;
  bool Password = false;
  std::optional<std::string> Choices;
  std::string InitialText;
  std::string OkText, CancelText;
  std::string Caption = "dialogprobe";
  int32_t Icon = 0;
  int32_t Default = 0;
  int32_t Cancel = -1;
  std::optional<std::string> Check;
  bool Checked = false;
  uint8_t Palette = 0;
  std::string Dump;
  float DpiX = 96, DpiY = 96;
  bool DpiGiven = false;
  std::string Text;
  std::vector<std::string> Buttons;
};

// The box of the running dialog: the first child of the service form's root named RootName.
TFormComponent* RunningDialog(std::u16string_view RootName) {
  for (TXqForm* F = FirstForm(); F; F = NextForm(F))
    if (auto* S = dynamic_cast<TServiceForm*>(F))
      if (S->Services && S->Services->RootControl && S->Services->RootControl->GetName() == RootName)
        return dynamic_cast<TFormComponent*>(S->Services->RootControl->FirstChild());
  return nullptr;
}

TFrameMessageBox* RunningBox() { return dynamic_cast<TFrameMessageBox*>(RunningDialog(u"MessageBox")); }

TWindowHandle WindowOfBox(TFormComponent* Box) {
  auto* S = dynamic_cast<TDrawFormServices*>(Box->FormServices);
  return S && S->Form ? S->Form->Controller()->ExistingHandle() : 0;
}

// Runs inside the box's modal loop: reports the box (SDL) or writes its pixels and closes it.
class TProbe {
 public:
  std::string DumpFile;
  bool DumpWritten = false;
  int32_t Tries = 0;

  void Run(TRefObject*, int32_t, TRefObject*) {
    TFrameMessageBox* Box = RunningBox();
    const TWindowHandle W = Box ? WindowOfBox(Box) : 0;
    // The window appears with the first pass of the loop; ask again until it is there.
    if (!Box || !W || !Box->FormServices->GetVisible()) {
      if (++Tries < 1000) {
        PlatformApplication()->PostCall(MakeMethod<&TProbe::Run>(this), nullptr, 0, nullptr);
      } else {
        // Never shown: end the modal run rather than wait for ever (no "ready", no dump).
        std::fputs("dialogprobe: the box was not shown\n", stderr);
        if (Box) Box->FormServices->Close(0);
      }
      return;
    }
    Box->FormServices->Refresh();
    if (!DumpFile.empty()) {
      Dump(Box, W);
      return;
    }
    const TPoint Dpi = GetScreen()->PixelsPerInch();
    const TRect C = WndAPI()->GetClientBounds(W);
    Line("ready");
    Line("dpi " + std::to_string(Dpi.X) + " " + std::to_string(Dpi.Y));
    Line("client " + std::to_string(C.Left) + " " + std::to_string(C.Top) + " " + std::to_string(C.Right - C.Left) +
         " " + std::to_string(C.Bottom - C.Top));
    for (size_t I = 0; I < Box->Buttons.size(); ++I) {
      TFrameButton* B = Box->Buttons[I];
      const TPoint P = B->ClientToScreen(0, 0);
      Line("button " + std::to_string(I) + " " + std::to_string(P.X) + " " + std::to_string(P.Y) +
           " " + std::to_string(B->Width) + " " + std::to_string(B->Height));
    }
  }

 private:
  void Dump(TFrameMessageBox* Box, TWindowHandle W) {
    std::vector<uint32_t> Pixels;
    int32_t Width = 0, Height = 0;
    if (HeadlessWindowFrame(W, Pixels, Width, Height) && Width > 0 && Height > 0) {
      TRef<TDirectBitmap> B(new TDirectBitmap(Width, Height, PixelFormatA8R8G8B8));
      for (int32_t Y = 0; Y < Height; ++Y)
        for (int32_t X = 0; X < Width; ++X) {
          const uint32_t C = Pixels[static_cast<size_t>(Y) * Width + X] | 0xFF000000u;
          std::memcpy(B->RowAddress(Y) + 4 * X, &C, 4);
        }
      std::ofstream Out(DumpFile, std::ios::binary);
      const std::string Pam = BitmapToPam(*B);
      Out.write(Pam.data(), static_cast<std::streamsize>(Pam.size()));
      DumpWritten = static_cast<bool>(Out);
    }
    Box->FormServices->Close(0);
  }
};

// Runs inside the input box's modal loop: prints "ready" once the box shows.
class TInputProbe {
 public:
  int32_t Tries = 0;

  void Run(TRefObject*, int32_t, TRefObject*) {
    TFormComponent* Box = RunningDialog(u"InputBox");
    if (!Box || !WindowOfBox(Box) || !Box->FormServices->GetVisible()) {
      if (++Tries < 1000) {
        PlatformApplication()->PostCall(MakeMethod<&TInputProbe::Run>(this), nullptr, 0, nullptr);
      } else {
        std::fputs("dialogprobe: the box was not shown\n", stderr);
        if (Box) Box->FormServices->Close(0);
      }
      return;
    }
    Box->FormServices->Refresh();
    Line("ready");
  }
};

bool ParseInputBoxArgs(int argc, char** argv, TOptions& O) {
  O.InputBox = true;
  for (int I = 2; I < argc; ++I) {
    const char* A = argv[I];
    const bool HasValue = I + 1 < argc;
    if (std::strcmp(A, "--caption") == 0 && HasValue) O.Caption = argv[++I];
    else if (std::strcmp(A, "--label") == 0 && HasValue) O.Label = argv[++I];
    else if (std::strcmp(A, "--password") == 0) O.Password = true;
    else if (std::strcmp(A, "--choices") == 0 && HasValue) O.Choices = argv[++I];
    else if (std::strcmp(A, "--text") == 0 && HasValue) O.InitialText = argv[++I];
    else if (std::strcmp(A, "--ok") == 0 && HasValue) O.OkText = argv[++I];
    else if (std::strcmp(A, "--cancel") == 0 && HasValue) O.CancelText = argv[++I];
    else return false;
  }
  return true;
}

bool ParseArgs(int argc, char** argv, TOptions& O) {
  if (argc >= 2 && std::strcmp(argv[1], "inputbox") == 0) return ParseInputBoxArgs(argc, argv, O);
  if (argc < 2 || std::strcmp(argv[1], "msgbox") != 0) return false;
  int I = 2;
  for (; I < argc; ++I) {
    const char* A = argv[I];
    const bool HasValue = I + 1 < argc;
    if (std::strcmp(A, "--caption") == 0 && HasValue) {
      O.Caption = argv[++I];
    } else if (std::strcmp(A, "--icon") == 0 && HasValue) {
      if (!ParseInt(argv[++I], 0, 6, O.Icon)) return false;
    } else if (std::strcmp(A, "--default") == 0 && HasValue) {
      if (!ParseInt(argv[++I], -1000, 1000, O.Default)) return false;
    } else if (std::strcmp(A, "--cancel") == 0 && HasValue) {
      if (!ParseInt(argv[++I], -1000, 1000, O.Cancel)) return false;
    } else if (std::strcmp(A, "--check") == 0 && HasValue) {
      O.Check = argv[++I];
    } else if (std::strcmp(A, "--checked") == 0) {
      O.Checked = true;
    } else if (std::strcmp(A, "--palette") == 0 && HasValue) {
      const std::string P = argv[++I];
      if (P == "light") O.Palette = 0;
      else if (P == "dark") O.Palette = 1;
      else return false;
    } else if (std::strcmp(A, "--dump") == 0 && HasValue) {
      O.Dump = argv[++I];
      if (O.Dump.empty()) return false;
    } else if (std::strcmp(A, "--dpi") == 0 && HasValue) {
      char* End = nullptr;
      O.DpiX = std::strtof(argv[++I], &End);
      if (!End || *End != ',') return false;
      const char* YText = End + 1;
      O.DpiY = std::strtof(YText, &End);
      if (!End || End == YText || *End || !(O.DpiX >= 24 && O.DpiX <= 960 && O.DpiY >= 24 && O.DpiY <= 960))
        return false;
      O.DpiGiven = true;
    } else if (std::strncmp(A, "--", 2) == 0) {
      return false;
    } else {
      break;
    }
  }
  if (I >= argc) return false;
  if (O.Checked && !O.Check) return false;
  if (O.DpiGiven && O.Dump.empty()) return false;
  O.Text = argv[I++];
  for (; I < argc; ++I) O.Buttons.emplace_back(argv[I]);
  return true;
}

}  // namespace dialogprobe_impl
}  // namespace

int main(int argc, char** argv) {
  using namespace dialogprobe_impl;
  TOptions O;
  if (!ParseArgs(argc, argv, O)) return Usage();
  const bool Headless = !O.Dump.empty();
  const TPlatformKind Kind = Headless ? TPlatformKind::Headless : TPlatformKind::Sdl;
  if (InitializePlatform(Kind) != Kind) {
    std::fputs("dialogprobe: no SDL video\n", stderr);
    return 1;
  }
  if (Headless)
    if (auto* H = dynamic_cast<THeadlessWndAPI*>(WndAPI())) {
      H->SetDisplayDPI(O.DpiX, O.DpiY);
      H->SetBorders({0, 0, 0, 0});
    }
  InitializeHookManager();
  InitializeApplication();
  CreateApplication();
  InitializeImaging();
  InitializeFileStreams();
  InitializeText();
  InitializeFreeTypeText();
  InitializeScreen();
  InitializeForms();
  InitializeBackendDrawForm();
  InitializeBackendMenuServices();
  InitializeControls();
  InitializeAppPostman();
  ForceModalDialogs = true;
  CurrentPalette = O.Palette;

  int Exit = 0;
  TIconImageRec Icon;
  if (O.InputBox) {
    TInputProbe InputProbe;
    PlatformApplication()->PostCall(MakeMethod<&TInputProbe::Run>(&InputProbe), nullptr, 0, nullptr);
    std::u16string Text = FromUtf8(O.InitialText);
    std::optional<std::u16string> Choices;
    if (O.Choices) Choices = FromUtf8(*O.Choices);
    const bool Ok = InputBox(nullptr, Text, Choices ? std::optional<std::u16string_view>(*Choices) : std::nullopt,
                             FromUtf8(O.Label), FromUtf8(O.Caption), FromUtf8(O.OkText), FromUtf8(O.CancelText),
                             O.Password);
    Line(Ok ? "ok " + ToUtf8(Text) : std::string("cancel"));
  } else {
    std::vector<std::u16string> Captions;
    for (const std::string& B : O.Buttons) Captions.push_back(FromUtf8(B));
    GetDialogIcon(Icon, static_cast<uint8_t>(O.Icon));
    TProbe Probe;
    Probe.DumpFile = O.Dump;
    PlatformApplication()->PostCall(MakeMethod<&TProbe::Run>(&Probe), nullptr, 0, nullptr);
    bool Checked = O.Checked;
    std::optional<std::u16string> CheckText;
    if (O.Check) CheckText = FromUtf8(*O.Check);
    const int32_t Result =
        ShowFrameMessageBoxEx(nullptr, FromUtf8(O.Text), FromUtf8(O.Caption),
                              CheckText ? std::optional<std::u16string_view>(*CheckText) : std::nullopt, Captions,
                              Checked, Icon, O.Default, O.Cancel);
    if (Headless) {
      if (!Probe.DumpWritten) {
        std::fputs("dialogprobe: the box's pixels could not be written\n", stderr);
        Exit = 1;
      }
    } else {
      Line("result " + std::to_string(Result));
      if (O.Check) Line(std::string("checked ") + (Checked ? "1" : "0"));
    }
  }
  Icon = {};
  FinalizeAppPostman();
  FinalizeControls();
  FinalizeBackendMenuServices();
  FinalizeBackendDrawForm();
  FinalizeForms();
  FinalizeFreeTypeText();
  FinalizeText();
  if (TPlatformApplication* A = PlatformApplication())
    if (!A->Finalized()) A->Finalize();
  FinalizeApplication();
  FinalizeHookManager();
  FinalizePlatform();
  return Exit;
}
