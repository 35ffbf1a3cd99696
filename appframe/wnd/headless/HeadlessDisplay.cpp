// The headless backend's displays: whatever the test configured.
#include "appframe/wnd/headless/HeadlessWndAPI.h"

// FDisplayLock guards all of FDisplay, so setters and queries may run on different threads. The
// lock ends with the call: the list can change before a following GetDisplay, which therefore
// checks its index again.
int32_t THeadlessWndAPI::DisplayCount() {
  std::lock_guard<std::mutex> Hold(FDisplayLock);
  return static_cast<int32_t>(FDisplay.Displays.size());
}

bool THeadlessWndAPI::GetDisplay(int32_t Index, TDisplayInfo& Info) {
  std::lock_guard<std::mutex> Hold(FDisplayLock);
  if (Index < 0 || static_cast<size_t>(Index) >= FDisplay.Displays.size()) return false;
  Info = FDisplay.Displays[static_cast<size_t>(Index)];
  return true;
}

bool THeadlessWndAPI::GetCursorPos(TPoint& Pos) {
  std::lock_guard<std::mutex> Hold(FDisplayLock);
  // Without a stored position the query fails and Pos keeps its old value. The display mode and
  // density queries work the same way.
  if (!FDisplay.Cursor) return false;
  Pos = *FDisplay.Cursor;
  return true;
}

bool THeadlessWndAPI::GetDisplayMode(int32_t& RefreshRate, int32_t& BitsPerPixel) {
  std::lock_guard<std::mutex> Hold(FDisplayLock);
  if (!FDisplay.Mode) return false;
  RefreshRate = FDisplay.Mode->first;
  BitsPerPixel = FDisplay.Mode->second;
  return true;
}

bool THeadlessWndAPI::GetDisplayDPI(float& X, float& Y) {
  std::lock_guard<std::mutex> Hold(FDisplayLock);
  if (!FDisplay.Dpi) return false;
  X = FDisplay.Dpi->first;
  Y = FDisplay.Dpi->second;
  return true;
}

bool THeadlessWndAPI::KeepDisplayOn(bool On) {
  std::lock_guard<std::mutex> Hold(FDisplayLock);
  // Counted before the failure check, so refused calls show in KeepDisplayOnCalls too. After
  // SetKeepDisplayOnFails(true), a call with On true raises the count by one, returns false and
  // leaves DisplayKeptOn at its previous answer.
  ++FDisplay.KeepOnCalls;
  if (FDisplay.KeepOnFails) return false;
  FDisplay.KeptOn = On;
  return true;
}

void THeadlessWndAPI::SetDisplays(std::vector<TDisplayInfo> Displays) {
  std::lock_guard<std::mutex> Hold(FDisplayLock);
  // Replaces the whole list, so an index used earlier may now name another display or none.
  FDisplay.Displays = std::move(Displays);
}

void THeadlessWndAPI::SetCursorPos(TPoint Pos) {
  std::lock_guard<std::mutex> Hold(FDisplayLock);
  FDisplay.Cursor = Pos;
}

void THeadlessWndAPI::SetDisplayMode(int32_t RefreshRate, int32_t BitsPerPixel) {
  std::lock_guard<std::mutex> Hold(FDisplayLock);
  FDisplay.Mode = std::make_pair(RefreshRate, BitsPerPixel);
}

void THeadlessWndAPI::SetDisplayDPI(float X, float Y) {
  std::lock_guard<std::mutex> Hold(FDisplayLock);
  FDisplay.Dpi = std::make_pair(X, Y);
}

void THeadlessWndAPI::SetKeepDisplayOnFails(bool Fails) {
  std::lock_guard<std::mutex> Hold(FDisplayLock);
  FDisplay.KeepOnFails = Fails;
}

int32_t THeadlessWndAPI::KeepDisplayOnCalls() {
  std::lock_guard<std::mutex> Hold(FDisplayLock);
  return FDisplay.KeepOnCalls;
}

bool THeadlessWndAPI::DisplayKeptOn() {
  std::lock_guard<std::mutex> Hold(FDisplayLock);
  return FDisplay.KeptOn;
}

bool THeadlessWndAPI::GetDisplayICCProfile(std::vector<uint8_t>& Data) {
  std::lock_guard<std::mutex> Hold(FDisplayLock);
  // An empty profile counts as none and leaves Data untouched. Passing an empty vector to
  // SetDisplayICCProfile thus makes this query fail again, while the setters for cursor, mode and
  // density can only store a value.
  if (FDisplay.IccProfile.empty()) return false;
  Data = FDisplay.IccProfile;
  return true;
}

void THeadlessWndAPI::SetDisplayICCProfile(std::vector<uint8_t> Data) {
  std::lock_guard<std::mutex> Hold(FDisplayLock);
  FDisplay.IccProfile = std::move(Data);
}
