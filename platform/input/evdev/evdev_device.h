// One kernel input device as the hook sees it: the key codes it counts, whether
// a device has any of them, and asking the kernel to queue nothing else.
#pragma once

#include <cstdint>

// Keys, and the left, right and middle buttons; not the other buttons (touch,
// tool, gamepad and joystick buttons).
bool IsCountedEvdevKeyCode(uint16_t code);

// True when the device open on fd reports at least one counted key code; false
// also for anything that is not an input device.
bool HasCountedEvdevKeys(int fd);

// Asks the kernel to queue only counted key events for this reader (Linux 4.4
// and later): motion, the wheel, other buttons and the then empty SYN_REPORTs
// of their packets never reach the buffer and never wake the reader. Where the
// kernel refuses, everything arrives and the reader filters it itself.
void MaskToCountedEvdevKeys(int fd);
