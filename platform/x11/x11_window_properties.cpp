// What a window tells the window manager. The meter is a small window that is always there:
// it never takes the keyboard by itself, stays above ordinary windows and on every workspace,
// is placed exactly where asked at exactly its size, and says which process and machine it
// belongs to.
#include "x11/x11_window_properties.h"

#include <unistd.h>   // for getpid, gethostname
#include <xcb/xcb.h>  // for xcb_change_property

#include <algorithm>
#include <climits>  // for HOST_NAME_MAX
#include <cstdlib>  // for free
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "x11/x11_display.h"
#include "x11/x11_window_icon.h"

// Property layouts the window manager reads (ICCCM WM_HINTS and WM_SIZE_HINTS, the Motif
// hints).
static constexpr uint32_t kInputHint = 1, kStateHint = 2, kNormalState = 1;
static constexpr uint32_t kUSPosition = 1, kUSSize = 2, kPPosition = 4, kPSize = 8;
static constexpr uint32_t kPMinSize = 16, kPMaxSize = 32, kPWinGravity = 512;
static constexpr uint32_t kNorthWestGravity = 1;
static constexpr uint32_t kMotifDecorationsFlag = 2;
static constexpr uint32_t kAllDesktops = 0xFFFFFFFF;
constexpr size_t kSizeHintsLength = 18;
constexpr uint32_t kMostStates = 32;  // more than EWMH defines

static void SetProperty(xcb_window_t xid, xcb_atom_t property, xcb_atom_t type, uint8_t format,
                        size_t count, const void* data) {
    xcb_change_property(x11.conn, XCB_PROP_MODE_REPLACE, xid, property, type, format,
                        static_cast<uint32_t>(count), data);
}

// The "no input" focus model: WM_HINTS says the window takes no input and WM_TAKE_FOCUS is not
// offered, so no window manager focuses it when it maps, when the focused window goes away,
// or when the user cycles through windows; and one that cannot focus it has nothing to mark
// as demanding attention. The window takes the focus itself when it is clicked.
static void SetFocusModel(xcb_window_t xid) {
    const X11Atoms& atoms = x11.atoms;
    SetProperty(xid, atoms.wmProtocols, XCB_ATOM_ATOM, 32, 1, &atoms.wmDeleteWindow);
    const uint32_t wmHints[9] = {kInputHint | kStateHint, 0, kNormalState};
    SetProperty(xid, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, wmHints);
    const uint32_t userTime = 0;  // "never had user input": do not focus on mapping
    SetProperty(xid, atoms.netWmUserTime, XCB_ATOM_CARDINAL, 32, 1, &userTime);
}

// Above ordinary windows and on every workspace; out of the task list only when not asked for.
static void SetStacking(xcb_window_t xid, bool taskList) {
    const X11Atoms& atoms = x11.atoms;
    std::vector<xcb_atom_t> states{atoms.netWmStateAbove, atoms.netWmStateSticky};
    if (!taskList) states.push_back(atoms.netWmStateSkipTaskbar);
    SetProperty(xid, atoms.netWmState, XCB_ATOM_ATOM, 32, states.size(), states.data());
    SetProperty(xid, atoms.netWmDesktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
}

// The process and the machine it runs on, which task lists and pagers show.
static void SetOwner(xcb_window_t xid) {
    const uint32_t pid = static_cast<uint32_t>(getpid());
    SetProperty(xid, x11.atoms.netWmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        SetProperty(xid, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, std::strlen(host), host);
    }
}

// A window manager says its name on its check window, which names itself as the check window
// too (a check window left behind by a manager that has gone does not).
bool WindowManagerIsWeston() {
    const X11Atoms& atoms = x11.atoms;
    const std::vector<uint32_t> check =
        X11PropertyValues32(AskX11Property32(x11.screen->root, atoms.netSupportingWmCheck, 1));
    if (check.size() != 1 ||
        X11PropertyValues32(AskX11Property32(check[0], atoms.netSupportingWmCheck, 1)) != check) {
        return false;
    }
    static constexpr std::string_view kWestonName = "Weston WM";
    // Enough 32-bit words for the name and one byte more, so that a longer name shows.
    static constexpr uint32_t kNameWords = kWestonName.size() / 4 + 1;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        x11.conn,
        xcb_get_property(x11.conn, 0, check[0], atoms.netWmName, atoms.utf8String, 0, kNameWords),
        nullptr);
    bool weston = false;
    if (reply != nullptr && reply->format == 8) {
        const std::string_view name(static_cast<const char*>(xcb_get_property_value(reply)),
                                    static_cast<size_t>(xcb_get_property_value_length(reply)));
        weston = name == kWestonName && reply->bytes_after == 0;
    }
    free(reply);
    return weston;
}

void SetWindowProperties(xcb_window_t xid, const char* className, const char* title,
                         bool taskList) {
    const X11Atoms& atoms = x11.atoms;
    const size_t titleLength = std::strlen(title);
    SetProperty(xid, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, titleLength, title);
    SetProperty(xid, atoms.netWmName, atoms.utf8String, 8, titleLength, title);
    std::string wmClass = std::string(className) + '\0' + className + '\0';
    SetProperty(xid, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, wmClass.size(), wmClass.data());
    const uint32_t motifHints[5] = {kMotifDecorationsFlag, 0, 0, 0, 0};
    SetProperty(xid, atoms.motifWmHints, atoms.motifWmHints, 32, 5, motifHints);
    SetFocusModel(xid);
    SetStacking(xid, taskList);
    SetOwner(xid);
    const std::vector<uint32_t> icons = MeterIcons();
    SetProperty(xid, atoms.netWmIcon, XCB_ATOM_CARDINAL, 32, icons.size(), icons.data());
}

void WithdrawX11Attention(xcb_window_t xid) {
    const X11Atoms& atoms = x11.atoms;
    const std::vector<uint32_t> states =
        X11PropertyValues32(AskX11Property32(xid, atoms.netWmState, kMostStates));
    if (std::ranges::find(states, atoms.netWmStateDemandsAttention) == states.end()) return;
    constexpr uint32_t kRemove = 0, kFromApplication = 1;
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = xid;
    request.type = atoms.netWmState;
    request.data.data32[0] = kRemove;
    request.data.data32[1] = atoms.netWmStateDemandsAttention;
    request.data.data32[3] = kFromApplication;
    xcb_send_event(x11.conn, 0, x11.screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
}

// The user's place with north-west gravity, which no window manager moves a window without
// decorations for; and the minimum size equal to the maximum, so that tiling window managers
// float the window at its size rather than making it a tile.
void SetX11SizeHints(xcb_window_t xid, int32_t left, int32_t top, int32_t width, int32_t height) {
    const uint32_t outerWidth = static_cast<uint32_t>(std::max(width, 1));
    const uint32_t outerHeight = static_cast<uint32_t>(std::max(height, 1));
    uint32_t hints[kSizeHintsLength] = {};
    hints[0] = kUSPosition | kUSSize | kPPosition | kPSize | kPMinSize | kPMaxSize | kPWinGravity;
    hints[1] = static_cast<uint32_t>(left);
    hints[2] = static_cast<uint32_t>(top);
    hints[3] = outerWidth;
    hints[4] = outerHeight;
    hints[5] = hints[7] = outerWidth;
    hints[6] = hints[8] = outerHeight;
    hints[17] = kNorthWestGravity;
    SetProperty(xid, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, kSizeHintsLength, hints);
}
