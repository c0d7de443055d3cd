// Input injected through XTEST: keys by keycode or keysym name, pointer buttons (4 and 5 are
// the wheel) and pointer motion, each making the raw events a real device makes.
#pragma once

#include <cstdint>
#include <string_view>

#include "x_display.h"

// Whether the server has XTEST (2.2 or later is what the calls below need).
bool HasXtest(XDisplay* display);

// The keycode of a keysym in the core keyboard mapping; 0 if no key gives it.
uint8_t KeycodeForKeysym(XDisplay* display, uint32_t keysym);

// The keysym for a name: a single printable Latin-1 character ("a", "Q", "7") or a named key
// ("Up", "Down", "Left", "Right", "Return", "space", "Escape", "Tab", "BackSpace", "Shift_L",
// "Control_L", "Alt_L"). 0 for a name not known here.
uint32_t KeysymForName(std::string_view name);

// The keycode for a keysym name; 0 if unknown or on no key.
uint8_t KeycodeForName(XDisplay* display, std::string_view name);

// Each of these sends its events, then waits for a round trip, so that by the time it returns
// the server has handled them (and queued the events for every client that listens).
bool PressKey(XDisplay* display, uint8_t keycode);
bool ReleaseKey(XDisplay* display, uint8_t keycode);
bool TapKey(XDisplay* display, uint8_t keycode);  // press and release
bool TapKeyNamed(XDisplay* display, std::string_view name);
bool PressButton(XDisplay* display, uint8_t button);
bool ReleaseButton(XDisplay* display, uint8_t button);
bool ClickButton(XDisplay* display, uint8_t button);  // press and release
bool MovePointerBy(XDisplay* display, int dx, int dy);
bool MovePointerTo(XDisplay* display, int x, int y);  // root coordinates

// `count` press/release pairs of one key, or clicks of one button, as fast as the server takes
// them: many requests go out before each round trip, with one now and then so that neither
// side's buffers grow without bound.
bool TapKeyRepeatedly(XDisplay* display, uint8_t keycode, long count);
bool ClickButtonRepeatedly(XDisplay* display, uint8_t button, long count);
