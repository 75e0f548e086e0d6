#pragma once

#include <cstdint>

namespace vcl {

// The GUI thread's apartment. There is no COM on this platform; the calls keep the pairing rule
// (uninitialise only after a successful initialise) so start-up and shut-down read as they run.
// 32 bits, so that failure codes (high bit set) are negative.
using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);

inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

constexpr unsigned COINIT_MULTITHREADED = 0x0;
constexpr unsigned COINIT_APARTMENTTHREADED = 0x2;

// S_OK for the first call on a thread, S_FALSE for a nested one in the same model,
// RPC_E_CHANGED_MODE (and nothing to undo) when the thread is already in the other model.
HRESULT CoInitializeEx(void* reserved, unsigned coInit);
// A single-threaded apartment.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// Calls of CoInitialize on this thread not yet undone.
int ComInitCount();

}  // namespace vcl
