#pragma once
// TAppPostMonitor: a worker monitor with a post box of the global postman, so that its
// worker (Execute) reports to the monitor's own receiver (HandlePost) on the GUI thread.
// Start it once it is fully made (not from a constructor: Execute is a descendant's).
#include "appframe/AppPostman.h"
#include "foundation/Monitor.h"

class TAppPostMonitor : public TActiveMonitor {
 public:
  // The box comes from AppPostman(), which must exist (assertion).
  TAppPostMonitor();
  // Closes the box, so that nothing still on its way reaches a receiver that is gone.
  void Dispose() override;

  // Runs Execute on the worker; false when it runs already or cannot start.
  virtual bool Start();
  // Closes the box (later posts are refused), then asks the worker to stop.
  void Terminate() override;

  // The worker posts with Box()->Post(Code, Param) or sends with Box()->Send(Code, Param).
  TAppPostBox* Box() const { return FBox.Get(); }

 protected:
  // GUI thread: a message of the worker; keep Param by setting it to nil.
  virtual void HandlePost(int32_t Code, TRefObject*& Param) = 0;
  // The worker's body; polls Terminated.
  virtual void Execute() = 0;

 private:
  TRef<TAppPostBox> FBox;
};
