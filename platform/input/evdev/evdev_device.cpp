#include "input/evdev/evdev_device.h"

#include <linux/input.h>  // for EVIOCGBIT, EVIOCSMASK, struct input_mask
#include <sys/ioctl.h>

#include <climits>  // for CHAR_BIT
#include <cstddef>

// The kernel's bit arrays are arrays of longs.
using BitWord = unsigned long;
static constexpr unsigned kWordBits = sizeof(BitWord) * CHAR_BIT;

template <unsigned kBits>
struct BitArray {
    BitWord words[(kBits + kWordBits - 1) / kWordBits] = {};
};

template <unsigned kBits>
static bool TestBit(const BitArray<kBits>& bits, unsigned bit) {
    return (bits.words[bit / kWordBits] >> (bit % kWordBits) & 1U) != 0;
}

template <unsigned kBits>
static void SetBit(BitArray<kBits>* bits, unsigned bit) {
    bits->words[bit / kWordBits] |= BitWord{1} << (bit % kWordBits);
}

bool IsCountedEvdevKeyCode(uint16_t code) {
    if (code == BTN_LEFT || code == BTN_RIGHT || code == BTN_MIDDLE) return true;
    // Buttons take BTN_MISC up to KEY_OK, the gamepad's direction pad and the
    // extra joystick buttons; keys take the rest.
    const bool button = (code >= BTN_MISC && code < KEY_OK) ||
                        (code >= BTN_DPAD_UP && code <= BTN_DPAD_RIGHT) ||
                        (code >= BTN_TRIGGER_HAPPY && code <= BTN_TRIGGER_HAPPY40);
    return code != KEY_RESERVED && code <= KEY_MAX && !button;
}

bool HasCountedEvdevKeys(int fd) {
    BitArray<KEY_CNT> keys;
    if (ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys.words), keys.words) < 0) return false;
    for (unsigned code = 0; code < KEY_CNT; ++code) {
        if (TestBit(keys, code) && IsCountedEvdevKeyCode(static_cast<uint16_t>(code))) return true;
    }
    return false;
}

static void SetMask(int fd, unsigned type, const BitWord* words, size_t bytes) {
    input_mask mask{};
    mask.type = type;
    mask.codes_size = static_cast<uint32_t>(bytes);
    mask.codes_ptr = reinterpret_cast<uintptr_t>(words);
    ioctl(fd, EVIOCSMASK, &mask);
}

void MaskToCountedEvdevKeys(int fd) {
    BitArray<KEY_CNT> keys;
    for (unsigned code = 0; code < KEY_CNT; ++code) {
        if (IsCountedEvdevKeyCode(static_cast<uint16_t>(code))) SetBit(&keys, code);
    }
    SetMask(fd, EV_KEY, keys.words, sizeof keys.words);
    // Type 0 holds the mask of event types; EV_SYN is never filtered.
    BitArray<EV_CNT> types;
    SetBit(&types, EV_KEY);
    SetMask(fd, 0, types.words, sizeof types.words);
}
