#pragma once

namespace base {

// Large blocks (a snapshot's columns, a driver's result arrays) are mapped from the system and
// given back when freed. The threshold is fixed once: glibc would otherwise raise it after the
// first large block is freed and put the next open's large blocks into the heap.
void FixLargeBlockThreshold();

// Gives the pages of freed heap memory back to the system. A driver that held a whole result
// frees it in many small blocks between the snapshot's; without this the process keeps them
// resident after every open.
void ReleaseFreedHeap();

}  // namespace base
