// A test's own X connection: find top-level windows by class, wait until they are mapped, read
// where they are and what their properties say.
#include "x_display.h"

#include <stdlib.h>  // for free
#include <string.h>  // for memcpy
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <thread>  // for std::this_thread::sleep_for

using Clock = std::chrono::steady_clock;

// Readiness polls look again at the server at this interval.
constexpr Millis kPollInterval{10};

// WM_CLASS is "instance\0class\0".
static bool ClassMatches(const std::string& wmClass, std::string_view instance,
                         std::string_view className) {
    // For "e2e_target\0E2eTarget\0" the first NUL splits the instance e2e_target from the class.
    // Without a NUL the whole value is the instance and the class stays empty.
    size_t nul = wmClass.find('\0');
    std::string_view have(wmClass);
    std::string_view haveInstance = have.substr(0, nul);
    std::string_view haveClass;
    if (nul != std::string::npos) {
        haveClass = have.substr(nul + 1);
        // The closing NUL is part of the property's bytes and would make the comparison fail.
        if (!haveClass.empty() && haveClass.back() == '\0') haveClass.remove_suffix(1);
    }
    // An empty name asked for matches anything, so two empty names accept each window that has a
    // WM_CLASS.
    return (instance.empty() || instance == haveInstance) &&
           (className.empty() || className == haveClass);
}

// Adds a window before its descendants, so the order of the result follows the tree from the top.
// The search goes on below a match, so a frame and its client can both be found.
static void CollectByClass(XDisplay* display, uint32_t window, std::string_view instance,
                           std::string_view className, int depth, std::vector<uint32_t>* found) {
    std::string wmClass;
    if (window != display->root && GetProperty(display, window, "WM_CLASS", &wmClass) &&
        ClassMatches(wmClass, instance, className)) {
        found->push_back(window);
    }
    if (depth == 0) return;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(display->conn, xcb_query_tree(display->conn, window), nullptr);
    // A window can vanish between being listed and being asked about; its branch is then skipped
    // and the search goes on.
    if (tree == nullptr) return;
    xcb_window_t* children = xcb_query_tree_children(tree);
    int count = xcb_query_tree_children_length(tree);
    // The ids are copied so that the reply can be freed before the recursion.
    std::vector<uint32_t> kids(children, children + count);
    free(tree);
    for (uint32_t kid : kids) CollectByClass(display, kid, instance, className, depth - 1, found);
}

bool ConnectDisplay(XDisplay* display, const std::string& name) {
    *display = XDisplay();
    int screenNumber = 0;
    xcb_connection_t* conn = xcb_connect(name.c_str(), &screenNumber);
    // xcb_connect returns a connection object even on failure, and that object still has to be
    // released.
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn);
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
    // The display name may ask for a screen that the server does not have.
    if (it.rem == 0) {
        xcb_disconnect(conn);
        return false;
    }
    // Filled in only after the checks have passed, so a failed connect leaves the default values.
    display->conn = conn;
    display->root = it.data->root;
    display->width = it.data->width_in_pixels;
    display->height = it.data->height_in_pixels;
    display->rootDepth = it.data->root_depth;
    display->rootVisual = it.data->root_visual;
    return true;
}

void DisconnectDisplay(XDisplay* display) {
    if (display->conn != nullptr) xcb_disconnect(display->conn);
    *display = XDisplay();
}

// The focus is of no interest here. The server handles a connection's requests in order, so this
// reply means that the earlier ones have been processed.
bool SyncDisplay(XDisplay* display) {
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(display->conn, xcb_get_input_focus(display->conn), nullptr);
    free(reply);
    return reply != nullptr;
}

std::vector<uint32_t> FindWindowsByClass(XDisplay* display, std::string_view instance,
                                         std::string_view className) {
    // Depth 4 covers the root's children and three more levels below them.
    std::vector<uint32_t> found;
    // Root, a window manager's frame, its client: a few levels are enough.
    CollectByClass(display, display->root, instance, className, 4, &found);
    return found;
}

// Viewable means that the window and its ancestors are all mapped, so a mapped client in an
// unmapped frame does not count. A destroyed window gives no reply and is reported as not
// viewable.
bool IsViewable(XDisplay* display, uint32_t window) {
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        display->conn, xcb_get_window_attributes(display->conn, window), nullptr);
    bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    return viewable;
}

uint32_t WaitForWindow(XDisplay* display, std::string_view instance, std::string_view className,
                       Millis timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    while (true) {
        std::vector<uint32_t> found = FindWindowsByClass(display, instance, className);
        // The first match in tree order, mapped or not; WaitForMappedWindow is for callers that
        // need it on screen.
        if (!found.empty()) return found[0];
        // Looked at after a search, so even a zero timeout gets one try. A broken connection
        // cannot recover, so it ends the wait early.
        if (Clock::now() >= deadline || xcb_connection_has_error(display->conn)) return 0;
        std::this_thread::sleep_for(kPollInterval);
    }
}

bool WaitForNoWindow(XDisplay* display, std::string_view instance, std::string_view className,
                     Millis timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    while (true) {
        if (FindWindowsByClass(display, instance, className).empty()) return true;
        if (Clock::now() >= deadline || xcb_connection_has_error(display->conn)) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

uint32_t WaitForMappedWindow(XDisplay* display, std::string_view instance,
                             std::string_view className, Millis timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    while (true) {
        // Several windows can share a class, hidden helpers among them, so each match is tested
        // rather than just the first.
        for (uint32_t window : FindWindowsByClass(display, instance, className)) {
            if (IsViewable(display, window)) return window;
        }
        if (Clock::now() >= deadline || xcb_connection_has_error(display->conn)) return 0;
        std::this_thread::sleep_for(kPollInterval);
    }
}

bool WaitForUnmapped(XDisplay* display, uint32_t window, Millis timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    // A destroyed window also ends the wait, since IsViewable is false for it.
    while (IsViewable(display, window)) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

bool QueryWindowPlace(XDisplay* display, uint32_t window, WindowPlace* place) {
    xcb_connection_t* c = display->conn;
    // Both requests are sent before either reply is awaited, which saves a round trip.
    xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(c, window);
    xcb_translate_coordinates_cookie_t translateCookie =
        xcb_translate_coordinates(c, window, display->root, 0, 0);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
    xcb_translate_coordinates_reply_t* corner =
        xcb_translate_coordinates_reply(c, translateCookie, nullptr);
    bool ok = geometry != nullptr && corner != nullptr;
    if (ok) {
        // The geometry's own x and y are relative to the parent, which may be a window manager's
        // frame, so the position comes from translating the window's (0, 0) to the root. That is
        // the corner inside the border; width and height leave out the border too.
        place->x = corner->dst_x;
        place->y = corner->dst_y;
        place->width = geometry->width;
        place->height = geometry->height;
        place->border = geometry->border_width;
    }
    free(geometry);
    free(corner);
    return ok;
}

// The 0 passed for only_if_exists makes the server create an unknown atom, so a result of 0 means
// that the request failed, not that the name was new.
uint32_t InternAtom(XDisplay* display, std::string_view name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        display->conn,
        xcb_intern_atom(display->conn, 0, static_cast<uint16_t>(name.size()), name.data()),
        nullptr);
    uint32_t atom = reply != nullptr ? reply->atom : 0;
    free(reply);
    return atom;
}

// Reads the whole property and, if wanted, its format (8, 16 or 32).
static bool ReadProperty(XDisplay* display, uint32_t window, std::string_view name,
                         std::string* bytes, uint8_t* format) {
    uint32_t atom = InternAtom(display, name);
    if (atom == 0) return false;
    // The length is counted in units of 4 bytes, so 1 << 24 allows up to 64 MiB. Any type is
    // accepted, and the property is not deleted by reading it.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        display->conn,
        xcb_get_property(display->conn, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 24),
        nullptr);
    // A missing property still gets a reply, with type None; a missing window gets none at all.
    bool ok = reply != nullptr && reply->type != XCB_ATOM_NONE;
    if (ok) {
        const char* value = static_cast<const char*>(xcb_get_property_value(reply));
        // The value's length in bytes, whatever the format.
        bytes->assign(value, static_cast<size_t>(xcb_get_property_value_length(reply)));
        if (format != nullptr) *format = reply->format;
    }
    free(reply);
    return ok;
}

bool GetProperty(XDisplay* display, uint32_t window, std::string_view name, std::string* bytes) {
    return ReadProperty(display, window, name, bytes, nullptr);
}

bool GetTextProperty(XDisplay* display, uint32_t window, std::string_view name, std::string* text) {
    uint8_t format = 0;
    // Only the item size is checked, so STRING and UTF8_STRING both pass and the caller gets the
    // bytes undecoded. The text may have been replaced even when the result is false.
    return ReadProperty(display, window, name, text, &format) && format == 8;
}

bool GetCardinalsProperty(XDisplay* display, uint32_t window, std::string_view name,
                          std::vector<uint32_t>* values) {
    std::string bytes;
    uint8_t format = 0;
    // The type is not checked, so lists of atoms or windows can be read as well. On failure the
    // values stay as they were.
    if (!ReadProperty(display, window, name, &bytes, &format) || format != 32) return false;
    // 32-bit items come in the client's own byte order.
    values->resize(bytes.size() / 4);
    if (!values->empty()) memcpy(values->data(), bytes.data(), values->size() * 4);
    return true;
}

uint32_t QueryInputFocus(XDisplay* display) {
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(display->conn, xcb_get_input_focus(display->conn), nullptr);
    // 0 stands both for no focus and for a failed query.
    uint32_t focus = reply != nullptr ? reply->focus : 0;
    free(reply);
    return focus;
}

// Gives the root's direct child under the pointer, which under a window manager is usually the
// frame rather than the client. 0 when the pointer is over the bare root or the query failed.
uint32_t PointerWindow(XDisplay* display) {
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(
        display->conn, xcb_query_pointer(display->conn, display->root), nullptr);
    const uint32_t child = reply != nullptr ? reply->child : 0;
    free(reply);
    return child;
}

bool FocusWindow(XDisplay* display, uint32_t window) {
    xcb_set_input_focus(display->conn, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    // The server refuses the focus for a window that is not viewable, and the request itself
    // returns nothing. Asking afterwards on the same connection shows whether it took effect.
    return QueryInputFocus(display) == window;
}

bool SendCloseRequest(XDisplay* display, uint32_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = InternAtom(display, "WM_PROTOCOLS");
    // Receivers tell the request by the type, format 32 and this first item, as IsCloseRequest in
    // the target client does.
    event.data.data32[0] = InternAtom(display, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the event goes to the client that created the window.
    xcb_send_event(display->conn, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    // True means that the server has handled the request, not that the client has closed its
    // window; WaitForNoWindow can wait for that.
    return SyncDisplay(display);
}

bool DestroyWindow(XDisplay* display, uint32_t window) {
    xcb_destroy_window(display->conn, window);
    // The reply shows that the connection works, not that the window existed.
    return SyncDisplay(display);
}

// Climbs from parent to parent until the next one is the root: for a client inside a frame it
// returns the frame. The root has no parent and is returned itself. 0 if a window on the way has
// gone.
uint32_t TopLevelOf(XDisplay* display, uint32_t window) {
    uint32_t current = window;
    while (true) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(display->conn, xcb_query_tree(display->conn, current), nullptr);
        if (tree == nullptr) return 0;
        uint32_t parent = tree->parent;
        free(tree);
        if (parent == display->root || parent == 0) return current;
        current = parent;
    }
}
