#include "evdev_kernel_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>

// How many codes each type's mask covers, as the kernel counts them.
static size_t MaskBits(unsigned type) {
    switch (type) {
        case 0:
            return EV_CNT;
        case EV_KEY:
            return KEY_CNT;
        case EV_REL:
            return REL_CNT;
        case EV_ABS:
            return ABS_CNT;
        case EV_MSC:
            return MSC_CNT;
        case EV_SW:
            return SW_CNT;
        case EV_LED:
            return LED_CNT;
        case EV_SND:
            return SND_CNT;
        case EV_FF:
            return FF_CNT;
        default:
            return 0;
    }
}

// Bit n lives in long n / bits-per-long at bit n % bits-per-long; on this
// little-endian machine that is byte n / 8, bit n % 8.
static bool MaskHas(const std::vector<uint8_t>& mask, unsigned bit) {
    return bit / CHAR_BIT < mask.size() && (mask[bit / CHAR_BIT] >> (bit % CHAR_BIT) & 1U) != 0;
}

static bool IsFiltered(const KernelReader& reader, unsigned type, unsigned code) {
    if (type == EV_SYN || type >= EV_CNT) return false;
    if (!reader.masks[0].empty() && !MaskHas(reader.masks[0], type)) return true;
    if (code >= MaskBits(type)) return false;
    return !reader.masks[type].empty() && !MaskHas(reader.masks[type], code);
}

// The kernel's __pass_event: on overflow every unread record is dropped but
// SYN_DROPPED and the newest one.
static void Queue(KernelReader* reader, const input_event& event) {
    reader->ring[reader->head] = event;
    reader->head = (reader->head + 1) % reader->ring.size();
    if (reader->head == reader->tail) {
        reader->tail = (reader->head + reader->ring.size() - 2) % reader->ring.size();
        input_event dropped = event;
        dropped.type = EV_SYN;
        dropped.code = SYN_DROPPED;
        dropped.value = 0;
        reader->ring[reader->tail] = dropped;
        reader->packetHead = reader->tail;
        ++reader->overflows;
    }
    if (event.type == EV_SYN && event.code == SYN_REPORT) reader->packetHead = reader->head;
}

bool PassEvent(KernelReader* reader, const input_event& event) {
    if (IsFiltered(*reader, event.type, event.code)) return false;
    const bool report = event.type == EV_SYN && event.code == SYN_REPORT;
    // A report with nothing before it in the packet is dropped, and wakes no one.
    if (report && reader->packetHead == reader->head) return false;
    Queue(reader, event);
    return report;
}

bool HasPacket(const KernelReader& reader) { return reader.packetHead != reader.tail; }

size_t TakeRecords(KernelReader* reader, char* out, size_t room) {
    size_t taken = 0;
    while (HasPacket(*reader) && room - taken >= sizeof(input_event)) {
        std::memcpy(out + taken, &reader->ring[reader->tail], sizeof(input_event));
        reader->tail = (reader->tail + 1) % reader->ring.size();
        taken += sizeof(input_event);
    }
    return taken;
}

bool SetMask(KernelReader* reader, unsigned type, const std::vector<uint8_t>& codes) {
    const size_t bits = MaskBits(type);
    if (bits == 0) return false;
    std::vector<uint8_t> mask((bits + CHAR_BIT - 1) / CHAR_BIT, 0);
    std::memcpy(mask.data(), codes.data(), std::min(mask.size(), codes.size()));
    reader->masks[type] = mask;
    return true;
}
