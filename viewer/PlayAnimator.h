#pragma once
// TPlayAnimator: the play loop. Resuming posts one application event; the loop runs inside
// it on the GUI thread, hands each turn's time to OnTick (the viewer repaints, which draws
// and presents one frame), lets the message queue run between turns and re-anchors its time
// after a stall, so a late frame never makes the time jump. The frame is paced where it is
// presented (the 3D screen sleeps out the interval); a turn that presented nothing (its tick
// set Rest) sleeps out the rest of the interval here instead. A box that a message opens
// between turns runs a modal loop nested in this one: while it is open, that loop runs the
// turns (never inside a tick), so the show plays on behind the box.
#include <cstdint>

#include "appframe/EventList.h"
#include "appframe/Events.h"
#include "foundation/Method.h"
#include "foundation/Ref.h"

class TFormServices;
class TPlayAnimator;

// The loop's clock in milliseconds.
using TAnimatorClock = TMethod<double()>;
// One turn: (the time handed on, paused).
using TAnimatorTick = TMethod<void(double Time, bool Paused)>;
// The animator was paused or resumed.
using TAnimatorStateChange = TMethod<void(TPlayAnimator* Sender)>;

// Drives continuous playback through one posted event of the application.
class TPlayAnimator : public TEventHandler {
 public:
  // Listens for the going of Services (may be nil); Clock (unassigned: the 64-bit tick count)
  // is the loop's time; the loop event is registered with the application; paused.
  TPlayAnimator(TFormServices* Services, const TAnimatorClock& AClock);
  // A new animator; the caller holds the reference.
  static TRef<TPlayAnimator> Create(TFormServices* Services, const TAnimatorClock& AClock = {});
  // Unregisters the loop event. Disposing inside the loop, or while not paused, is an
  // assertion; a paused animator may go while its loop event still waits (the event is
  // dropped then).
  void Dispose() override;
  // The services' going (code 0 from them): they are forgotten and the loop stops.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;

  // Nothing when unchanged. Resuming while the loop is not running posts its event (one,
  // carrying a silent marker) and sets Running. OnStateChange at the end.
  void SetPaused(bool Value);
  // The loop itself (normally run by the loop event): turns until stopped, paused or the
  // application ends. Meanwhile ModalTurn is a modal turn (appframe/ModalLoop.h).
  void RunLoop();
  // One turn of the loop without its messages, for a modal loop nested in it: nothing inside
  // a tick, once stopped or paused, or once the application ended.
  void ModalTurn();

  TFormServices* FormServices = nullptr;  // not counted; nil once they went
  bool Stopped = false;                   // the services went
  TAnimatorClock Clock;
  int32_t EventId = 0;  // the loop event's id in the application's list
  double LastTime = 0;  // the time handed to the last tick
  bool Paused = true;
  bool Running = false;  // the loop event is posted or running
  bool Resync = false;   // the next turn re-anchors the time
  int32_t Interval = 15;  // ms, FrameIntervalFor the screen's refresh rate
  // Set by OnTick when its turn drew and presented nothing; cleared before each tick.
  bool Rest = false;
  TAnimatorTick OnTick;
  TAnimatorStateChange OnStateChange;

 protected:
  // A turn shorter than Interval gives up the rest of the time slice (SleepMs(0)).
  virtual void YieldSlice();
  // A turn shorter than Interval that presented nothing sleeps out its rest (Ms).
  virtual void RestFor(int32_t Ms);

 private:
  // The loop event: checks the id and Running, holds the animator, pauses when the form is
  // busy, else RunLoop; Running ends.
  void LoopEvent(TCustomEventList* Sender, int32_t Id, TRefObject* Param);
  // A turn's time (re-anchored when Resync asks) and its tick; answers the clock at its start.
  double Turn();
  // After a turn that began at Now: a short one yields, or (Rests: it presented nothing)
  // sleeps out the interval; a long one, or a clock that went back, asks for Resync.
  void Pace(double Now, bool Rests);

  bool FInLoop = false;  // the loop event is being handled
  bool FInTick = false;  // OnTick runs
  double FOffset = 0;    // the loop's time less the clock
};
