// The counter's shared layout: one instance per user and session, mapped by
// every process of that desktop that has the library loaded.
#pragma once

#include <atomic>       // for the lock-free flag and counter
#include <cstdint>      // for the fixed-width fields
#include <type_traits>  // for std::is_same_v

#include "pm.h"

static_assert(std::atomic<uint32_t>::is_always_lock_free,
              "the counter is shared between processes and must not hide a lock");
static_assert(std::is_same_v<HMODULE, uint64_t> && std::is_same_v<HAB, uint64_t> &&
                  std::is_same_v<HMQ, uint64_t>,
              "the platform's handles are stored as 64-bit fields");

// All zero at first load. Every field keeps its place and width across builds,
// since processes of different builds of the library may map the same object.
// The count is never cleared here: each process keeps its own mark in it.
struct CounterState {
    std::atomic<uint32_t> hookInstalled;  // nonzero while the process holding the hook lives
    std::atomic<uint32_t> eventCount;     // messages counted since the object was zeroed; wraps
    uint64_t hookModule;                  // the holding process's handle of this library
    uint64_t hookAnchor;                  // the anchor block the holder asked for the hook with
    uint64_t hookQueue;                   // the hook calls' queue; always 0: every queue
};

static_assert(sizeof(CounterState) == 32, "the shared layout must not change");
