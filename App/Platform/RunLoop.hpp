// The main run loop and background threads on this system: the event loop of
// the QCoreApplication is the main run loop, the background queue is a pool of
// threads owned by the program.
#pragma once

#include <functional>

namespace Main::Platform {

// True on the process's initial thread.
bool IsMainThread();

// Whether an application object (and so a main event loop) exists.
bool HasMainRunLoop();

// Queued invocation on the application object; runs on a later turn of the main
// event loop, nested loops included. Posts from one thread keep their order.
void PostToMainRunLoop(std::function<void()> work);

// Arms a precise single-shot timer of at least `seconds` on the calling thread,
// which must be the main thread. Negative or not-a-number delays count as 0.
void ArmMainThreadTimer(double seconds, std::function<void()> work);

// Blocking queued invocation on the application object; the caller must not be
// the main thread.
void RunOnMainRunLoopAndWait(std::function<void()> work);

// Runs the work on a thread of the background pool.
void RunOnBackgroundPool(std::function<void()> work);
// Whether no work of the background pool runs (the program's end
// waits for that, so that abandoned work can clean up after itself).
bool IsBackgroundPoolIdle();

}  // namespace Main::Platform
