#pragma once
// Start-up shared by the viewer benchmarks: the show, scene and object layers and the
// application on the headless platform, started once per program, and project trees made from
// tree-document text.
#include <string>

#include "appframe/Application.h"
#include "appframe/AppPostman.h"
#include "appframe/HookManager.h"
#include "appframe/PlatformApplication.h"
#include "appframe/wnd/Platform.h"
#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "imaging/Imaging.h"
#include "objects/Objects.h"
#include "scene/Scene.h"
#include "show/Show.h"

namespace viewerbench {

// Starts what the viewer's engine and loader need, the first time only (the benchmarks of one
// program share the application).
inline void StartViewerApp() {
  static const bool Started = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    InitializeScene();
    InitializeObjects();
    InitializePlatform(TPlatformKind::Headless);
    InitializeHookManager();
    InitializeApplication();
    CreateApplication();
    InitializeAppPostman();
    return true;
  }();
  (void)Started;
}

// The project tree of Text; nil when it cannot be read.
inline TRef<TIniFile> ProjectTreeOf(const std::string& Text) {
  auto Stream = MakeRef<TMemoryStream>();
  Stream->WriteBuf(Text.data(), static_cast<int32_t>(Text.size()) - 1, static_cast<int32_t>(Text.size()));
  Stream->SetPosition(0);
  auto Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromStream(Stream.Get())) return nullptr;
  return Ini;
}

}  // namespace viewerbench
