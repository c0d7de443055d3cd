// Input injected through XTEST: keys by keycode or keysym name, pointer buttons (4 and 5 are
// the wheel) and relative pointer motion, each making the raw events a real device makes.
#include "xtest_input.h"

#include <stdlib.h>  // for free
#include <xcb/xcb.h>
#include <xcb/xtest.h>

// Requests sent between two round trips when injecting in bulk.
constexpr long kRequestsPerSync = 4096;

struct NamedKeysym {
    std::string_view name;
    uint32_t keysym;
};

// The multi-character names that KeysymForName accepts. They must match exactly, including case,
// so "up" yields 0 while "Up" yields 0xFF52.
constexpr NamedKeysym kNamedKeysyms[] = {
    {"space", 0x0020},  {"BackSpace", 0xFF08}, {"Tab", 0xFF09},       {"Return", 0xFF0D},
    {"Escape", 0xFF1B}, {"Left", 0xFF51},      {"Up", 0xFF52},        {"Right", 0xFF53},
    {"Down", 0xFF54},   {"Shift_L", 0xFFE1},   {"Control_L", 0xFFE3}, {"Alt_L", 0xFFE9},
};

// Only queues the request; callers follow it with SentAndSynced. XCB_CURRENT_TIME is 0 and means
// no delay here, and the root and coordinates play no part for keys and buttons.
static void Fake(XDisplay* display, uint8_t type, uint8_t detail) {
    xcb_test_fake_input(display->conn, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

// xcb_connection_has_error reports a broken connection, not a protocol error for a single request,
// so true does not prove that the server accepted the keycode or button.
static bool SentAndSynced(XDisplay* display) {
    return SyncDisplay(display) && !xcb_connection_has_error(display->conn);
}

static bool FakeOne(XDisplay* display, uint8_t type, uint8_t detail) {
    Fake(display, type, detail);
    return SentAndSynced(display);
}

// A pair is two requests, so a round trip comes after every 4096 / 2 = 2048 pairs and once more at
// the end. For 5000 pairs that is after 2048, after 4096 and after the last 904. A count of zero
// or less sends no input and just makes the closing round trip.
static bool RepeatPairs(XDisplay* display, uint8_t down, uint8_t up, uint8_t detail, long count) {
    for (long i = 0; i < count; ++i) {
        Fake(display, down, detail);
        Fake(display, up, detail);
        if ((i + 1) % (kRequestsPerSync / 2) == 0 && !SentAndSynced(display)) return false;
    }
    return SentAndSynced(display);
}

bool HasXtest(XDisplay* display) {
    xcb_test_get_version_reply_t* reply = xcb_test_get_version_reply(
        display->conn, xcb_test_get_version(display->conn, 2, 2), nullptr);
    // The reply carries the server's own version: 2.1 fails, 2.2 and 3.0 pass. No reply counts as
    // no XTEST, and free accepts the null.
    bool ok = reply != nullptr && (reply->major_version > 2 ||
                                   (reply->major_version == 2 && reply->minor_version >= 2));
    free(reply);
    return ok;
}

uint8_t KeycodeForKeysym(XDisplay* display, uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(display->conn);
    uint8_t first = setup->min_keycode;
    // Both ends are inclusive, hence the + 1: keycodes 8 to 255 make 248, which still fits the
    // uint8_t.
    uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        display->conn, xcb_get_keyboard_mapping(display->conn, first, count), nullptr);
    if (reply == nullptr) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    int length = xcb_get_keyboard_mapping_keysyms_length(reply);
    int perCode = reply->keysyms_per_keycode;
    uint8_t found = 0;
    // Column by column, so a key that gives the keysym unshifted wins over a shifted one.
    for (int column = 0; column < perCode && found == 0; ++column) {
        // The mapping is one flat array with perCode entries for each keycode, so stepping by
        // perCode stays in one column. With first 8 and perCode 7, a match at index 210 is keycode
        // 8 + 210 / 7 = 38.
        for (int index = column; index < length; index += perCode) {
            if (syms[index] == keysym) {
                found = static_cast<uint8_t>(first + index / perCode);
                break;
            }
        }
    }
    free(reply);
    return found;
}

uint32_t KeysymForName(std::string_view name) {
    for (const NamedKeysym& named : kNamedKeysyms) {
        if (named.name == name) return named.keysym;
    }
    if (name.size() == 1) {
        // Made unsigned first because char may be signed, and a byte such as 0xE9 would then
        // compare as negative. A character that takes two bytes in UTF-8 has size 2 and never gets
        // here.
        auto c = static_cast<unsigned char>(name[0]);
        // Printable Latin-1 characters are their own keysyms.
        if ((c >= 0x20 && c <= 0x7E) || c >= 0xA0) return c;
    }
    return 0;
}

uint8_t KeycodeForName(XDisplay* display, std::string_view name) {
    uint32_t keysym = KeysymForName(name);
    // Keysym 0 is NoSymbol, which fills unused mapping entries, so searching for it could return
    // an unrelated key.
    return keysym == 0 ? 0 : KeycodeForKeysym(display, keysym);
}

// The key stays down on the server until a matching ReleaseKey.
bool PressKey(XDisplay* display, uint8_t keycode) {
    return FakeOne(display, XCB_KEY_PRESS, keycode);
}

bool ReleaseKey(XDisplay* display, uint8_t keycode) {
    return FakeOne(display, XCB_KEY_RELEASE, keycode);
}

bool TapKey(XDisplay* display, uint8_t keycode) {
    return RepeatPairs(display, XCB_KEY_PRESS, XCB_KEY_RELEASE, keycode, 1);
}

// Taps the bare key without any modifier: "Q" finds the key that has Q in a shifted column, and
// Shift has to be held separately for the client to see a capital.
bool TapKeyNamed(XDisplay* display, std::string_view name) {
    uint8_t keycode = KeycodeForName(display, name);
    return keycode != 0 && TapKey(display, keycode);
}

bool PressButton(XDisplay* display, uint8_t button) {
    return FakeOne(display, XCB_BUTTON_PRESS, button);
}

bool ReleaseButton(XDisplay* display, uint8_t button) {
    return FakeOne(display, XCB_BUTTON_RELEASE, button);
}

bool ClickButton(XDisplay* display, uint8_t button) {
    return RepeatPairs(display, XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE, button, 1);
}

bool MovePointerBy(XDisplay* display, int dx, int dy) {
    // The protocol carries 16-bit offsets, and the casts below would wrap: 40000 would become
    // -25536. Such values are refused before anything is sent.
    if (dx < INT16_MIN || dx > INT16_MAX || dy < INT16_MIN || dy > INT16_MAX) return false;
    // detail 1: the offsets are relative to where the pointer is, as a real mouse reports.
    xcb_test_fake_input(display->conn, XCB_MOTION_NOTIFY, 1, XCB_CURRENT_TIME, XCB_NONE,
                        static_cast<int16_t>(dx), static_cast<int16_t>(dy), 0);
    return SentAndSynced(display);
}

bool MovePointerTo(XDisplay* display, int x, int y) {
    // Checks only what the request can carry, not whether the point lies on the screen.
    if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) return false;
    // detail 0: the coordinates are on the root window, as a tablet reports.
    xcb_test_fake_input(display->conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, display->root,
                        static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
    return SentAndSynced(display);
}

bool TapKeyRepeatedly(XDisplay* display, uint8_t keycode, long count) {
    return RepeatPairs(display, XCB_KEY_PRESS, XCB_KEY_RELEASE, keycode, count);
}

bool ClickButtonRepeatedly(XDisplay* display, uint8_t button, long count) {
    return RepeatPairs(display, XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE, button, count);
}
