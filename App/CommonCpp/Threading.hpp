// Main-thread dispatch and background work. The main thread runs the user
// interface, the state machines, the change-flow graph and the timers; long work
// runs in the background and hands its results back through these operations.
#pragma once

#include <functional>
#include <thread>

namespace Main {

// True on the process's main thread (the one that runs the main event loop).
bool IsMainThread();
bool IsNotMainThread();

// Runs a copy of the work on the background thread pool; returns at once.
// Pieces of background work may run at the same time and in any order.
void RunInBackground(const std::function<void()>& work);

// Runs the work on the main thread on a later turn of its event loop (also
// inside nested event loops, such as modal dialogs); never inside the call.
// Posts made from one thread run in the order in which they were made.
void PostToMainThread(std::function<void()> work);

// Runs the work on the main thread once the delay (seconds) has passed. Called
// off the main thread, the delay starts when the main thread takes up the
// request. The work never runs earlier than the delay, nor inside the call.
void PostToMainThreadWithDelay(std::function<void()> work, double seconds);

// Runs the work on the main thread and returns after it has run. Called on the
// main thread the work runs at once. The main thread must never block waiting
// for a thread that reports this way.
void RunOnMainThreadAndWait(std::function<void()> work);

// Starts a joinable thread that runs the work; the caller joins or detaches it.
std::thread StartThread(std::function<void()> work);

// Every operation above stops the program through the check path when given an
// empty piece of work. Once the application object is gone (shut-down), work
// for the main thread is dropped without running.

}  // namespace Main
