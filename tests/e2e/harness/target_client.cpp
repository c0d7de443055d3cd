// Another X client for end-to-end tests to type into: maps a window of one colour, takes the
// input focus (and, with --grab, a keyboard grab) and prints "ready"; with --echo it prints a
// line for each key and button event it gets. It ends when a window manager asks it to close
// the window (WM_DELETE_WINDOW), as applications do.
//
// Usage: e2e_target_client [--grab] [--echo] [--colour RRGGBB] [--geometry WxH+X+Y]
#include <poll.h>    // for poll
#include <stdio.h>   // for printf, fflush
#include <stdlib.h>  // for free
#include <string.h>  // for strlen
#include <xcb/xcb.h>

#include <bit>  // for std::countr_zero
#include <charconv>
#include <cstdint>
#include <string_view>

// WM_CLASS instance and class names tests look the window up by.
constexpr char kWmClass[] = "e2e_target\0E2eTarget";

// While it waits for the focus, the client tries again after this many milliseconds.
constexpr int kFocusRetryMs = 20;

struct TargetOptions {
    bool grab = false;
    bool echo = false;
    uint32_t rgb = 0x0000FF;
    int width = 200;
    int height = 150;
    int x = 100;
    int y = 100;
};

static TargetOptions options;

template <typename T>
static bool ParseNumber(std::string_view* text, T* value, int base = 10) {
    const char* end = text->data() + text->size();
    std::from_chars_result result = std::from_chars(text->data(), end, *value, base);
    if (result.ec != std::errc()) return false;
    text->remove_prefix(static_cast<size_t>(result.ptr - text->data()));
    return true;
}

static bool Skip(std::string_view* text, char c) {
    if (!text->starts_with(c)) return false;
    text->remove_prefix(1);
    return true;
}

// WxH+X+Y with plain non-negative numbers.
static bool ParseGeometry(std::string_view text) {
    bool ok = ParseNumber(&text, &options.width) && Skip(&text, 'x') &&
              ParseNumber(&text, &options.height) && Skip(&text, '+') &&
              ParseNumber(&text, &options.x) && Skip(&text, '+') &&
              ParseNumber(&text, &options.y) && text.empty();
    return ok && options.width > 0 && options.height > 0 && options.width < 0x8000 &&
           options.height < 0x8000 && options.x < 0x8000 && options.y < 0x8000;
}

static bool ReadOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--grab") {
            options.grab = true;
        } else if (arg == "--echo") {
            options.echo = true;
        } else if (arg == "--colour" && i + 1 < argc) {
            std::string_view value = argv[++i];
            if (value.size() != 6 || !ParseNumber(&value, &options.rgb, 16) || !value.empty()) {
                return false;
            }
        } else if (arg == "--geometry" && i + 1 < argc) {
            if (!ParseGeometry(argv[++i])) return false;
        } else {
            return false;
        }
    }
    return true;
}

// The pixel value of an RGB colour in a TrueColor visual.
static uint32_t PixelFor(const xcb_screen_t* screen, uint32_t rgb) {
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem > 0;
         xcb_depth_next(&depth)) {
        for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data);
             visual.rem > 0; xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id != screen->root_visual) continue;
            uint32_t masks[3] = {visual.data->red_mask, visual.data->green_mask,
                                 visual.data->blue_mask};
            uint32_t pixel = 0;
            for (int channel = 0; channel < 3; ++channel) {
                uint32_t value = (rgb >> (16 - 8 * channel)) & 0xFF;
                uint32_t mask = masks[channel];
                if (mask == 0) continue;
                int shift = std::countr_zero(mask);
                uint32_t max = mask >> shift;
                pixel |= ((value * max + 127) / 255) << shift;
            }
            return pixel;
        }
    }
    return screen->black_pixel;
}

static xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return atom;
}

// Whether the event is a window manager's request to close the window.
static bool IsCloseRequest(const xcb_generic_event_t* event, xcb_atom_t protocols,
                           xcb_atom_t deleteWindow) {
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
    return message->type == protocols && message->format == 32 &&
           message->data.data32[0] == deleteWindow;
}

static bool HasFocus(xcb_connection_t* c, xcb_window_t window) {
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    bool ours = reply != nullptr && reply->focus == window;
    free(reply);
    return ours;
}

static bool GrabKeyboard(xcb_connection_t* c, xcb_window_t window) {
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        c,
        xcb_grab_keyboard(c, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    bool ok = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
    free(reply);
    return ok;
}

// Prints one line for a key or button event.
static void Echo(const xcb_generic_event_t* event) {
    const char* what = nullptr;
    switch (event->response_type & 0x7F) {
        case XCB_KEY_PRESS:
            what = "key press";
            break;
        case XCB_KEY_RELEASE:
            what = "key release";
            break;
        case XCB_BUTTON_PRESS:
            what = "button press";
            break;
        case XCB_BUTTON_RELEASE:
            what = "button release";
            break;
        default:
            return;
    }
    // Key and button events share the layout of their first fields, detail included.
    unsigned detail = reinterpret_cast<const xcb_key_press_event_t*>(event)->detail;
    printf("%s %u\n", what, detail);
    fflush(stdout);
}

int main(int argc, char** argv) {
    if (!ReadOptions(argc, argv)) {
        fprintf(stderr,
                "usage: e2e_target_client [--grab] [--echo] [--colour RRGGBB] "
                "[--geometry WxH+X+Y]\n");
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "e2e_target_client: cannot connect to the display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;

    xcb_window_t window = xcb_generate_id(c);
    uint32_t values[2] = {PixelFor(screen, options.rgb),
                          XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE |
                              XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                              XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root,
                      static_cast<int16_t>(options.x), static_cast<int16_t>(options.y),
                      static_cast<uint16_t>(options.width), static_cast<uint16_t>(options.height),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof kWmClass, kWmClass);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 6,
                        "target");
    const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = Atom(c, "WM_DELETE_WINDOW");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1,
                        &deleteWindow);
    xcb_map_window(c, window);
    xcb_flush(c);

    // Until the window has the focus, try to take it whenever something changes and, since
    // under a window manager the window may become viewable without telling us, now and then.
    bool ready = false;
    while (!xcb_connection_has_error(c)) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (event != nullptr && IsCloseRequest(event, protocols, deleteWindow)) {
            free(event);
            break;
        }
        if (event == nullptr) {
            pollfd pfd = {xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&pfd, 1, ready ? -1 : kFocusRetryMs);
            if (ready) continue;
        } else if (ready) {
            if (options.echo) Echo(event);
            free(event);
            continue;
        }
        free(event);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        if (!HasFocus(c, window)) continue;
        if (options.grab && !GrabKeyboard(c, window)) {
            fprintf(stderr, "e2e_target_client: keyboard grab refused\n");
            return 1;
        }
        ready = true;
        printf("ready\n");
        fflush(stdout);
    }
    xcb_disconnect(c);
    return 0;
}
