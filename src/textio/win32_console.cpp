#include "win32_console.h"

namespace textio {

namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<HANDLE>::is_always_lock_free && std::atomic<DWORD>::is_always_lock_free &&
              std::atomic<void (*)()>::is_always_lock_free &&
              std::atomic<Channel>::is_always_lock_free);

// How often the handler cancels the run's blocked read or write again, for
// a call that began after the last cancel.
constexpr DWORD kCancelIntervalMilliseconds = 10;

// The status of a process whose break action returned, which it must not.
constexpr UINT kStatusAfterBreak = 255;

// Set up before any handler is installed: nothing in it needs a constructor
// to run.
constinit Win32Console theConsole;

}  // namespace

Win32Console& processConsole() noexcept {
  return theConsole;
}

BOOL WINAPI handleConsoleEvent(DWORD event) noexcept {
  return theConsole.handleEvent(event);
}

void Win32Console::rememberRunThread() noexcept {
  if (runThread_.load(std::memory_order_acquire) != nullptr) return;
  HANDLE thread = nullptr;
  // CancelSynchronousIo needs THREAD_TERMINATE.
  if (::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &thread,
                        THREAD_TERMINATE, FALSE, 0)) {
    runThreadId_.store(::GetCurrentThreadId(), std::memory_order_release);
    runThread_.store(thread, std::memory_order_release);
  }
}

void Win32Console::installHandler() noexcept {
  if (installed_) return;
  installed_ = ::SetConsoleCtrlHandler(&handleConsoleEvent, TRUE) != 0;
}

void Win32Console::setBreakAction(void (*onBreak)()) noexcept {
  rememberRunThread();
  breakAction_.store(onBreak, std::memory_order_release);
  installHandler();
}

void Win32Console::setStopAction(void (*onStop)()) noexcept {
  rememberRunThread();
  stopAction_.store(onStop, std::memory_order_release);
  installHandler();
}

// True for the first thread that asks, the run's or the handler's.
bool Win32Console::takeRequest() noexcept {
  bool taken = false;
  return requestTaken_.compare_exchange_strong(taken, true, std::memory_order_acq_rel);
}

// On the handler's thread: cancels the run's blocked read or write until the
// run's thread has taken the request, at most kTakeWaitMilliseconds. Returns
// true when the run took it; false when the handler has taken it instead (a
// read or write that no cancel wakes), and now acts itself.
bool Win32Console::waitForTheRunToTake() noexcept {
  const ULONGLONG deadline = ::GetTickCount64() + kTakeWaitMilliseconds;
  while (!requestTaken_.load(std::memory_order_acquire) && ::GetTickCount64() < deadline) {
    if (HANDLE thread = runThread_.load(std::memory_order_acquire); thread != nullptr) {
      ::CancelSynchronousIo(thread);
    }
    ::Sleep(kCancelIntervalMilliseconds);
  }
  return !takeRequest();
}

void Win32Console::actOnRequests() noexcept {
  if (::GetCurrentThreadId() != runThreadId_.load(std::memory_order_acquire) || acting_) return;
  const bool stop = stopRequested_.load(std::memory_order_acquire);
  if (!stop && breakState_.load(std::memory_order_acquire) != kBreakRequested) return;
  acting_ = true;
  if (!takeRequest()) {
    for (;;) ::Sleep(INFINITE);
  }
  if (stop) {
    if (void (*onStop)() = stopAction_.load(std::memory_order_acquire); onStop != nullptr) onStop();
    stopDone_.store(true, std::memory_order_release);
    for (;;) ::Sleep(INFINITE);  // the handler returns, and the system ends the process
  }
  if (void (*onBreak)() = breakAction_.load(std::memory_order_acquire); onBreak != nullptr) {
    onBreak();
  }
  ::ExitProcess(kStatusAfterBreak);
}

bool Win32Console::repeatAfter(DWORD systemCode) noexcept {
  if (systemCode != ERROR_OPERATION_ABORTED) return false;
  actOnRequests();
  return ::GetCurrentThreadId() == runThreadId_.load(std::memory_order_acquire) && acting_;
}

bool Win32Console::busyForAnotherThread(Channel channel) const noexcept {
  return channel == busyChannel_.load(std::memory_order_acquire) &&
         ::GetCurrentThreadId() != runThreadId_.load(std::memory_order_acquire);
}

Win32Console::BusyScope::BusyScope(Win32Console& console, Channel channel) noexcept
    : owner_(::GetCurrentThreadId() == console.runThreadId_.load(std::memory_order_acquire)
                 ? &console
                 : nullptr) {
  if (owner_ != nullptr) owner_->busyChannel_.store(channel, std::memory_order_release);
}

Win32Console::BusyScope::~BusyScope() {
  if (owner_ != nullptr) owner_->busyChannel_.store(kNoChannel, std::memory_order_release);
}

void Win32Console::holdBreak() noexcept {
  actOnRequests();
  int state = kBreakIdle;
  // A request that came before the hold is acted on.
  if (!breakState_.compare_exchange_strong(state, kBreakHeld, std::memory_order_acq_rel)) {
    actOnRequests();
  }
}

void Win32Console::releaseBreak() noexcept {
  int state = breakState_.load(std::memory_order_acquire);
  for (;;) {
    if (state == kBreakHeld) {
      if (breakState_.compare_exchange_weak(state, kBreakIdle, std::memory_order_acq_rel)) return;
    } else if (state == kBreakHeldBack) {
      if (breakState_.compare_exchange_weak(state, kBreakRequested, std::memory_order_acq_rel)) {
        actOnRequests();
        return;
      }
    } else {
      return;
    }
  }
}

BOOL Win32Console::handleEvent(DWORD event) noexcept {
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    return handleStop();
  }
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return handleBreak();
  return FALSE;
}

BOOL Win32Console::handleStop() noexcept {
  void (*onStop)() = stopAction_.load(std::memory_order_acquire);
  if (onStop == nullptr) return FALSE;
  stopRequested_.store(true, std::memory_order_release);
  if (waitForTheRunToTake()) {
    const ULONGLONG deadline = ::GetTickCount64() + kDoneWaitMilliseconds - kTakeWaitMilliseconds;
    while (!stopDone_.load(std::memory_order_acquire) && ::GetTickCount64() < deadline) {
      ::Sleep(kCancelIntervalMilliseconds);
    }
  } else {
    onStop();
  }
  return FALSE;  // the system ends the process as it would have
}

BOOL Win32Console::handleBreak() noexcept {
  void (*onBreak)() = breakAction_.load(std::memory_order_acquire);
  if (onBreak == nullptr) return FALSE;
  int state = breakState_.load(std::memory_order_acquire);
  for (;;) {
    if (state == kBreakIdle) {
      if (breakState_.compare_exchange_weak(state, kBreakRequested, std::memory_order_acq_rel)) {
        if (waitForTheRunToTake()) return TRUE;  // the run's thread ends the process
        onBreak();
        ::ExitProcess(kStatusAfterBreak);
      }
    } else if (state == kBreakHeld) {
      if (breakState_.compare_exchange_weak(state, kBreakHeldBack, std::memory_order_acq_rel)) {
        return TRUE;
      }
    } else {
      return TRUE;  // a request is pending already
    }
  }
}

}  // namespace textio
