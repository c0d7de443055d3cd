// One reader of a stand-in input device, kept as the kernel keeps the reader of
// an evdev node: its event mask, a ring of records (64 for a keyboard) with
// SYN_DROPPED when it overflows, and only whole packets (up to the last
// SYN_REPORT) readable.
#pragma once

#include <linux/input.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A keyboard's: the kernel gives 8 packets of its estimated 8 events.
constexpr size_t kKeyboardRingRecords = 64;

struct KernelReader {
    std::vector<input_event> ring = std::vector<input_event>(kKeyboardRingRecords);
    size_t head = 0;
    size_t tail = 0;
    size_t packetHead = 0;
    // Per type, the codes let through; type 0 holds the event types. Empty: all.
    std::array<std::vector<uint8_t>, EV_CNT> masks;
    long overflows = 0;
};

// Queues one event as the kernel would; true when it completed a packet, so
// that pollers must be woken.
bool PassEvent(KernelReader* reader, const input_event& event);

// Whether a read would return records now.
bool HasPacket(const KernelReader& reader);

// Moves up to `room` bytes of whole records into out; the number of bytes.
size_t TakeRecords(KernelReader* reader, char* out, size_t room);

// Applies EVIOCSMASK: codes is the kernel's bit array (bytes as in memory).
// False for a type that has no mask.
bool SetMask(KernelReader* reader, unsigned type, const std::vector<uint8_t>& codes);
