#pragma once
// TMainForm: the player's only window. A form component on draw form services that holds the
// show viewer, the show's input mapping, the mouse monitor, the application actions and the
// run stack of shows opened from shows. It chooses the show from the command line, opens it
// (packed show or project folder, format-version gate, access check, show options), pauses
// when hidden, sets the cursor, prints, and dispatches every action the viewer, the keys and
// the mouse ask for. GUI thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "appframe/InputTypes.h"
#include "controls/FormComponent.h"
#include "foundation/Ref.h"
#include "show/VykAction.h"
#include "viewer/Actions.h"
#include "viewer/InputMapping.h"
#include "viewer/MouseMonitor.h"
#include "viewer/RunStack.h"
#include "viewer/VykShowViewer.h"

class TFormServices;
class TImage;
class TKeyboardData;
class TVykSource;

// The player's main form.
class TMainForm : public TFormComponent {
 public:
  // The smallest client size at 96 DPI; scaled to the screen's DPI.
  static constexpr int32_t MinClientWidth = 320, MinClientHeight = 180;
  // Mouse input is ignored this long after creation with "-nomouse".
  static constexpr uint32_t NoMouseStartMs = 1000;

  // Use Create.
  TMainForm(TFrameControl* AOwner, bool AFollowOwner);
  // The form on FormServices' root control, following its size: the close query, the minimum
  // size, the "Actions" set, the viewer (player mode, its callbacks), the mouse monitor
  // ("-nomouse" ignores moves) and the creation tick. Becomes the process-wide main form.
  static TMainForm* Create(TFormServices* FormServices);
  // The form's parts (everything Create lists), built once the object is whole.
  void CreateContent() override;
  // Releases the mouse monitor, the input mapping, the run stack, the actions, then the base;
  // no longer the process-wide main form.
  void Dispose() override;

  // ---- show opening (MainForm.cpp) ----
  // Posted at start-up: logs "DragDrop FN: " + FileName, chooses and opens the show; "Init Ok"
  // and the form shown on success, else pesNoShow and the application terminated (with the
  // usage line on standard error when no show was named); "Init Finish" either way.
  void OpenFromCommandLine(const std::u16string& FileName);
  // The show path from GivenPath or the command line ("-filename", "-exename", the first plain
  // token with a show extension, else the program file), made absolute; opens it at the
  // command line's start position and plays. True when it opened. A plain token meant as a
  // show that the rule does not take (ShowArgument.h) is named in the error box instead of
  // the program file, unless the program file holds a show.
  bool ChooseShowPath(const std::u16string& GivenPath);
  // Opens the packed show or project Path at StartValue (a slide index, or ms with
  // StartIsTime); with NoDialog a missing packed show is an error box instead of the open-file
  // dialog. Replaces the current show, the input mapping and the show options. True when it
  // opened. An error box names Named (the name as the user gave it; empty: Path), and the path
  // tried after it when that differs.
  bool OpenShowFile(const std::u16string& Path, bool Packed, int32_t StartValue, bool StartIsTime, bool NoDialog,
                    const std::u16string& Named = {});
  // The version box for a packed show's "minorversion" outside 33..34 (Version above 34 offers
  // the download of a new player).
  void ShowVersionBox(int32_t Version);
  // The open-file dialog for a show; the picked file opens as a packed show without a further
  // dialog. Shown (may be nil) tells whether the dialog was put before the user (false: no
  // user to ask or no dialog program). True when a show opened.
  bool OpenWithDialog(bool* Shown = nullptr);
  // The start of slide Index in whole ms, +1 unless it has an incoming transition (the end of
  // a show that does not repeat excepted); Index below 0 counts as 0. 0 without a show.
  int32_t SlideStartTime(int32_t Index);
  // The first slide whose name is Name exactly; -1 when none or without a show.
  int32_t FindSlideByName(std::u16string_view Name);
  // The slide at the viewer's last reported position; -1 without a show.
  int32_t CurrentSlideIndex();
  // The current show's source; nil without a show.
  TVykSource* CurrentSource();

  // ---- form callbacks (MainFormCallbacks.cpp) ----
  // The mouse monitor's shown handler (activation, deactivation): with "opt_pausewheninactive"
  // saves the pause state and pauses on deactivation, restores it on activation.
  void MonitorShownChanged(TMouseMonitor* Sender, bool Shown);
  // The pointer entered or left: outside the form, the viewer gets a mouse event far away so
  // the engine drops its hover state.
  void MonitorMouseLeft(TMouseMonitor* Sender);
  // The pointer became idle or moved again: hides or shows the cursor (never hidden over the
  // navigation panel).
  void MonitorIdleChanged(TMouseMonitor* Sender);
  // Every monitor update: UpdateCursor.
  void MonitorUpdate(TMouseMonitor* Sender);
  // Unless hidden, the hand over a button, else the arrow.
  void UpdateCursor();
  // The viewer's image (a print request's answer): paused while PrintFrameImage runs.
  void ViewerImage(TImage* Image);
  // The "Actions" set's execute handler: 1001 the About box, 1002 closes the form.
  void ExecuteMenuAction(TActionsSet* Sender, TAction* Action);

  // ---- the dispatcher (MainFormDispatch.cpp, MainFormInput.cpp) ----
  // Carries out Action (the type table); true when it was carried out. Nothing without a
  // viewer.
  bool ExecuteAction(const TVykActionInfo& Action);
  // Types 12 and 14: opens the show Action.Text names; with ComeBack pushes a run-stack item
  // first. True when it opened.
  bool OpenOtherShow(const TVykActionInfo& Action, bool ComeBack);
  // Launches Command through the launcher with the form as owner and the show's folder.
  void LaunchCommand(const std::u16string& Command);
  // The viewer's OnAction: dispatches unless an action is being dispatched already.
  void ViewerAction(const TVykActionInfo& Action);
  // The viewer's OnPosition: at the end of a show whose end action is "close", closes the
  // form; ignored during the close query.
  void ViewerPosition(int64_t Position, int32_t Duration, bool Ended);
  // The viewer's OnKey and the form's unhandled keys.
  void ViewerKey(TKeyboardData* Key);
  void KeyInputUnhandled(TKeyboardData* Key) override;
  // The viewer's OnMouse.
  void ViewerMouse(uint8_t Shift, int32_t X, int32_t Y, int32_t Button, uint8_t Action);
  // The viewer's OnWheel: 700 ms per step, Ctrl (shift state exactly 8) goes a slide.
  void ViewerWheel(int32_t X, int32_t Y, TWheelRecord& Wheel, uint8_t Shift);
  // Resumes play after a go-to-slide once the engine has the slides for its time.
  void DoUpdate() override;
  // The form services' close query: program on exit, the run stack, then the close.
  bool CloseQuery(TFormServices* Sender);
  // Navigation targets in ms from the current show's timing.
  int64_t NextSlideTime(int64_t Position, bool Paused);
  int64_t PrevSlideTime(int64_t Position);

  // Fields, in order.
  TVykShowViewer* Viewer = nullptr;         // a child control; the form's tree owns it
  TMouseMonitor* MouseMonitor = nullptr;    // frees itself with the form; released in Dispose
  TRef<TInputMappingClass> InputMapping;    // of the current show
  bool WheelEnabled = true;                 // not "opt_lockwheel"
  std::u16string ProjectPath;               // the "-filename" path, else empty
  std::u16string ShowPath;                  // the opened path, or the show's "opt_exefn"
  std::u16string ShowFile;                  // the path as opened
  std::u16string ShowFolder;                // the folder of ShowPath
  bool FilenameGiven = false;
  bool AtEnd = false;                       // the end of a show with end action "close"
  bool CloseByAction = false;               // a close asked by an action or the show's end
  bool InAction = false;
  std::vector<TRef<TRunStackItem>> RunStack;
  bool StartupMode = false;                 // "-startup"
  bool InCloseQuery = false;
  int64_t CreatedTick = 0;                  // ms of the 64-bit tick count
  bool SavedPause = false;
  bool ResumeAfterSeek = false;
  TRef<TActionsSet> Actions;

 private:
  // Path made absolute: against the current folder when something is there, else against
  // the program's folder.
  std::u16string AbsoluteShowPath(const std::u16string& Path);
  // Sets the cursor now and for the viewer's later mouse events.
  void ApplyCursor(int32_t Id);

  bool FShowNamed = false;   // a show was named (or the failure says why): no usage line
  bool FPauseSaved = false;  // a deactivation saved the pause state in SavedPause
};

// The process-wide main form; nil before Create and after Dispose.
TMainForm* MainForm();
// Action 16 (exit) was carried out.
bool ExitRequested();
void SetExitRequested(bool Value);
