// The benchmark's floor: the cheapest listener that counts every key and button
// press and release of the display. It sleeps in xcb_wait_for_event and takes
// each raw event the moment it arrives, so steady input costs one wake-up per event.
//
//   floor_listener    prints "ready" once it listens; on SIGTERM prints "count N" and ends
#include <signal.h>     // for sigaction
#include <stdatomic.h>  // for the count the signal handler reads
#include <stdio.h>
#include <stdlib.h>  // for free
#include <string.h>
#include <unistd.h>  // for write, _exit
#include <xcb/xcb.h>
#include <xcb/xinput.h>  // for xcb_input_xi_select_events, the raw event types

static atomic_ulong counted;

_Static_assert(ATOMIC_LONG_LOCK_FREE == 2, "the signal handler reads the count");

// Writes "count N\n" with async-signal-safe calls only, then ends.
static void ReportAndEnd(int signal) {
    (void)signal;
    char text[40];
    char digits[24];
    size_t length = 0;
    unsigned long value = atomic_load_explicit(&counted, memory_order_relaxed);
    do {
        digits[length++] = (char)('0' + value % 10);
        value /= 10;
    } while (value > 0);
    memcpy(text, "count ", 6);
    size_t at = 6;
    while (length > 0) text[at++] = digits[--length];
    text[at++] = '\n';
    ssize_t ignored = write(STDOUT_FILENO, text, at);
    (void)ignored;
    _exit(0);
}

static int Listen(xcb_connection_t* conn, xcb_window_t root, uint8_t* opcode) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(conn, &xcb_input_id);
    if (extension == NULL || !extension->present) return 0;
    *opcode = extension->major_opcode;
    // Announcing 2.1 or later is what brings raw events while another client grabs.
    xcb_input_xi_query_version_reply_t* version =
        xcb_input_xi_query_version_reply(conn, xcb_input_xi_query_version(conn, 2, 2), NULL);
    int usable = version != NULL && (version->major_version > 2 ||
                                     (version->major_version == 2 && version->minor_version >= 1));
    free(version);
    if (!usable) return 0;
    struct {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask = {{XCB_INPUT_DEVICE_ALL_MASTER, 1},
              XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                  XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                  XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
    xcb_generic_error_t* error =
        xcb_request_check(conn, xcb_input_xi_select_events_checked(conn, root, 1, &mask.head));
    free(error);
    return error == NULL;
}

int main(void) {
    int screenNumber = 0;
    xcb_connection_t* conn = xcb_connect(NULL, &screenNumber);
    if (xcb_connection_has_error(conn)) {
        fputs("floor_listener: no display\n", stderr);
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    uint8_t opcode = 0;
    if (screens.rem == 0 || !Listen(conn, screens.data->root, &opcode)) {
        fputs("floor_listener: no XInput 2.1 raw events\n", stderr);
        return 2;
    }
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = ReportAndEnd;
    sigaction(SIGTERM, &action, NULL);
    fputs("ready\n", stdout);
    fflush(stdout);

    xcb_generic_event_t* event;
    while ((event = xcb_wait_for_event(conn)) != NULL) {
        const xcb_ge_generic_event_t* generic = (const xcb_ge_generic_event_t*)event;
        if ((event->response_type & 0x7F) == XCB_GE_GENERIC && generic->extension == opcode) {
            switch (generic->event_type) {
                case XCB_INPUT_RAW_KEY_PRESS:
                case XCB_INPUT_RAW_KEY_RELEASE:
                case XCB_INPUT_RAW_BUTTON_PRESS:
                case XCB_INPUT_RAW_BUTTON_RELEASE:
                    atomic_fetch_add_explicit(&counted, 1, memory_order_relaxed);
                    break;
                default:
                    break;
            }
        }
        free(event);
    }
    fputs("floor_listener: the display went away\n", stderr);
    return 1;
}
