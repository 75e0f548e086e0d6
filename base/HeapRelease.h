#pragma once

#include <functional>

namespace base {

// Large blocks (a snapshot's columns, a driver's result arrays) are mapped from the system and
// given back when freed. The threshold is fixed once: glibc would otherwise raise it after the
// first large block is freed and put the next open's large blocks into the heap.
void FixLargeBlockThreshold();

// Gives the pages of freed heap memory back to the system. A driver that held a whole result
// frees it in many small blocks between the snapshot's; without this the process keeps them
// resident after every open.
void ReleaseFreedHeap();

// Runs work to its end on a thread apart, then adopt on the calling thread, and rethrows what
// either threw; work within work runs at once, work within adopt on the thread of the work it
// adopts. The C library gives that thread a heap apart, and a driver's copy of a whole result, made
// and freed within work, then never has the caller's blocks among its pages: the next open lays its
// result out as the first did instead of into the gaps of the last. After adopt, that thread gives
// the freed heap back (ReleaseFreedHeap) while the caller goes on, and ends; the next work starts
// after it, on a new thread that the C library gives the heap of the thread that ended last. adopt
// is where the caller frees what work left it to free, as a free into that heap waits while it is
// given back. Runs both on the calling thread, and gives the heap back there, with a warning, where
// no thread can be started.
void RunInHeapApart(const std::function<void()>& work, const std::function<void()>& adopt = {});

// Returns once the heap freed by the last work is given back and its thread has ended: before
// reading the resident size.
void AwaitHeapRelease();

}  // namespace base
