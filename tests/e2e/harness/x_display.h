// A test's own X connection: find top-level windows by class, wait until they are mapped, read
// where they are and what their properties say.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"  // for Millis

struct xcb_connection_t;

struct XDisplay {
    xcb_connection_t* conn = nullptr;
    uint32_t root = 0;
    int width = 0;  // the screen's size in pixels
    int height = 0;
    uint8_t rootDepth = 0;
    uint32_t rootVisual = 0;
};

// Where a window is on the screen. The inside corner is what xcb_translate_coordinates gives
// for (0, 0); the outer corner is the inside minus the border (what xwininfo calls the
// absolute upper-left).
struct WindowPlace {
    int x = 0;  // inside corner, root coordinates, y downwards
    int y = 0;
    int width = 0;  // inside size
    int height = 0;
    int border = 0;
    int OuterX() const { return x - border; }
    int OuterY() const { return y - border; }
    int OuterWidth() const { return width + 2 * border; }
    int OuterHeight() const { return height + 2 * border; }
};

// Connects to the display named like DISPLAY (":3"). False if it cannot.
bool ConnectDisplay(XDisplay* display, const std::string& name);
void DisconnectDisplay(XDisplay* display);

// One round trip: everything sent before has been processed by the server.
bool SyncDisplay(XDisplay* display);

// Windows anywhere below the root whose WM_CLASS has this instance and class name; an empty
// string matches any. A reparenting window manager's frames are looked through.
std::vector<uint32_t> FindWindowsByClass(XDisplay* display, std::string_view instance,
                                         std::string_view className);

// Waits until such a window exists, mapped or not; the first one's id, or 0 at the deadline.
uint32_t WaitForWindow(XDisplay* display, std::string_view instance, std::string_view className,
                       Millis timeout);

// Waits until no such window is left (the server destroys a client's windows some time after
// the client has gone); false at the deadline.
bool WaitForNoWindow(XDisplay* display, std::string_view instance, std::string_view className,
                     Millis timeout);

// Waits until such a window exists and is viewable; its id, or 0 at the deadline.
uint32_t WaitForMappedWindow(XDisplay* display, std::string_view instance,
                             std::string_view className, Millis timeout);

// Whether the window exists and is viewable (mapped, and its ancestors too).
bool IsViewable(XDisplay* display, uint32_t window);

// Waits until the window is no longer viewable or no longer exists.
bool WaitForUnmapped(XDisplay* display, uint32_t window, Millis timeout);

bool QueryWindowPlace(XDisplay* display, uint32_t window, WindowPlace* place);

uint32_t InternAtom(XDisplay* display, std::string_view name);

// A property's raw bytes (any type, 8/16/32-bit items as stored). False if it is not set.
bool GetProperty(XDisplay* display, uint32_t window, std::string_view name, std::string* bytes);

// A text property (STRING or UTF8_STRING), such as WM_NAME or _NET_WM_NAME.
bool GetTextProperty(XDisplay* display, uint32_t window, std::string_view name, std::string* text);

// A property of 32-bit items (CARDINAL, WINDOW, ATOM), such as _NET_CLIENT_LIST.
bool GetCardinalsProperty(XDisplay* display, uint32_t window, std::string_view name,
                          std::vector<uint32_t>* values);

// The window that has the input focus (0 for None, 1 for PointerRoot).
uint32_t QueryInputFocus(XDisplay* display);

// The top-level window the pointer is in, as the server knows it (0 when none).
uint32_t PointerWindow(XDisplay* display);

// Gives the window the input focus (revert to PointerRoot) and waits for the round trip.
bool FocusWindow(XDisplay* display, uint32_t window);

// Asks the window's client to close it, as a window manager does: a WM_PROTOCOLS client
// message with WM_DELETE_WINDOW, then a round trip.
bool SendCloseRequest(XDisplay* display, uint32_t window);

// Destroys another client's window, as `xdotool windowclose` does, then makes a round trip.
bool DestroyWindow(XDisplay* display, uint32_t window);

// The top-level window a client window lives in: itself without a window manager, the
// window manager's frame under a reparenting one.
uint32_t TopLevelOf(XDisplay* display, uint32_t window);
