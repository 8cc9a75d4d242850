#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>

#include "textio/platform.h"

namespace textio {

// The requests of the console: Ctrl+C and Ctrl+Break as breaks; the close,
// logoff and shutdown events as stops. They are shared by the run's thread
// and the thread that the system starts for the console handler, so all of
// it is atomic but what the run's thread alone touches. The run's thread and
// each action are stored before the setter that stores them installs the
// handler.
//
// The handler never stops the run's thread: it records the request and
// cancels a read or write that the thread waits in, and the run's thread
// acts on the request at its next call of the platform (every refill and
// write-out passes one). A run that has not taken the request within
// kTakeWaitMilliseconds waits in a call that no cancel wakes: the handler
// then takes the request and acts itself.
class Win32Console {
 public:
  constexpr Win32Console() noexcept = default;
  Win32Console(const Win32Console&) = delete;
  Win32Console& operator=(const Win32Console&) = delete;

  // Each makes the calling thread the run's thread (the first call of
  // either does), stores the action, then installs handleConsoleEvent,
  // once however many actions are set: the system calls a handler that is
  // installed twice twice. Called on the run's thread alone.
  void setBreakAction(void (*onBreak)()) noexcept;
  void setStopAction(void (*onStop)()) noexcept;
  // A break that comes while held waits for releaseBreak; one that came
  // before the hold is acted on here. Holding does not nest.
  void holdBreak() noexcept;
  void releaseBreak() noexcept;

  // On the run's thread, at a call of the platform: acts on a request that
  // is pending. A stop runs the stop action and waits for the system to end
  // the process; a break runs the break action, which ends the process. A
  // request that the handler took waits for the handler to end the process.
  // Returns when nothing is pending, on another thread, and inside an
  // action.
  void actOnRequests() noexcept;
  // After a read or write that failed with systemCode: whether to make it
  // again. A cancel by the handler wakes the run's thread to act on its
  // request; one that lands in a call of the action itself is repeated.
  bool repeatAfter(DWORD systemCode) noexcept;
  // Whether the calling thread, not the run's, would make a second call on
  // the synchronous handle of channel that the run's thread waits in: the
  // handler acting for a run that does not wake skips it, as that call
  // would wait for the first.
  bool busyForAnotherThread(Channel channel) const noexcept;

  // Marks the run's thread inside a read or write of channel for as long as
  // it lives; on another thread it marks nothing.
  class BusyScope {
   public:
    BusyScope(Win32Console& console, Channel channel) noexcept;
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    Win32Console* owner_;  // nullptr on another thread than the run's
  };

  // What the console handler does with event, on the thread the system
  // calls it on. A break is recorded (held back while the break is held)
  // and reported handled (TRUE); the run's thread, or the handler for a run
  // that does not take it, runs the break action, which ends the process. A
  // stop is recorded whether the break is held or not, the handler waits
  // for the run's thread to run the stop action, at most
  // kDoneWaitMilliseconds (the system allows a close event 5 seconds), runs
  // it itself for a run that does not take it, and leaves the event to the
  // system (FALSE), which ends the process as it would have. Every other
  // event, and each kind without its action, is left to the system.
  BOOL handleEvent(DWORD event) noexcept;

  // The system ends a process whose handler has not returned from a close
  // event 5 seconds after the event. The handler waits 2 of them for the
  // run's thread to take the request, then acts itself; a run that took it
  // has until 4 seconds to finish.
  static constexpr ULONGLONG kTakeWaitMilliseconds = 2000;
  static constexpr ULONGLONG kDoneWaitMilliseconds = 4000;

 private:
  enum BreakState : int {
    kBreakIdle,       // no request, not held
    kBreakHeld,       // held back, no request
    kBreakHeldBack,   // held back, and a request came meanwhile
    kBreakRequested,  // a request for the run's thread to act on
  };
  // No channel: the run's thread is in no read or write.
  static constexpr Channel kNoChannel = -1;

  void rememberRunThread() noexcept;
  void installHandler() noexcept;
  bool takeRequest() noexcept;
  bool waitForTheRunToTake() noexcept;
  BOOL handleStop() noexcept;
  BOOL handleBreak() noexcept;

  std::atomic<int> breakState_{kBreakIdle};
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> requestTaken_{false};  // the run's thread or the handler acts on a request
  std::atomic<bool> stopDone_{false};      // the run's thread has run the stop action
  std::atomic<HANDLE> runThread_{nullptr};
  std::atomic<DWORD> runThreadId_{0};
  std::atomic<void (*)()> breakAction_{nullptr};
  std::atomic<void (*)()> stopAction_{nullptr};
  std::atomic<Channel> busyChannel_{kNoChannel};  // the run's read or write, or kNoChannel
  // Touched by the run's thread alone: it is acting on a request, so the
  // platform calls of the action itself do not act again.
  bool acting_ = false;
  bool installed_ = false;  // touched by the setters alone
};

// The console requests of the process: the ones that handleConsoleEvent
// serves.
Win32Console& processConsole() noexcept;

// The console control handler that the setters install:
// processConsole().handleEvent(event). A test may call it on a thread of
// its own, as the system does.
BOOL WINAPI handleConsoleEvent(DWORD event) noexcept;

}  // namespace textio
