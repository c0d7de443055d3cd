// What a desktop says about itself through RandR and EWMH, and the client messages a pager
// sends to the window manager.
#include "desktop_state.h"

#include <stdlib.h>  // for free
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>  // for std::max, std::min
#include <array>
#include <ostream>

// EWMH's source indication for requests from pagers and task bars.
constexpr uint32_t kSourcePager = 2;
constexpr uint32_t kStateAdd = 1;

std::ostream& operator<<(std::ostream& out, const Rect& rect) {
    return out << rect.width << "x" << rect.height << "+" << rect.x << "+" << rect.y;
}

static std::string AtomName(XDisplay* display, uint32_t atom) {
    xcb_get_atom_name_reply_t* reply =
        xcb_get_atom_name_reply(display->conn, xcb_get_atom_name(display->conn, atom), nullptr);
    if (reply == nullptr) return std::string();
    std::string name(xcb_get_atom_name_name(reply),
                     static_cast<size_t>(xcb_get_atom_name_name_length(reply)));
    free(reply);
    return name;
}

bool QueryMonitors(XDisplay* display, std::vector<Monitor>* monitors) {
    monitors->clear();
    xcb_connection_t* c = display->conn;
    xcb_randr_query_version_reply_t* version =
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr);
    const bool hasMonitors =
        version != nullptr && (version->major_version > 1 || version->minor_version >= 5);
    free(version);
    if (!hasMonitors) return false;
    xcb_randr_get_monitors_reply_t* reply =
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, display->root, 1), nullptr);
    if (reply == nullptr) return false;
    for (xcb_randr_monitor_info_iterator_t it = xcb_randr_get_monitors_monitors_iterator(reply);
         it.rem > 0; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* info = it.data;
        monitors->push_back(Monitor{AtomName(display, info->name),
                                    Rect{info->x, info->y, info->width, info->height},
                                    info->primary != 0});
    }
    free(reply);
    return !monitors->empty();
}

bool PrimaryMonitor(XDisplay* display, Rect* rect) {
    std::vector<Monitor> monitors;
    if (!QueryMonitors(display, &monitors)) return false;
    *rect = monitors.front().rect;
    for (const Monitor& monitor : monitors) {
        if (monitor.primary) *rect = monitor.rect;
    }
    return true;
}

static void CollectStruts(XDisplay* display, uint32_t window, int depth,
                          std::vector<Strut>* struts) {
    std::vector<uint32_t> values;
    const bool partial = GetCardinalsProperty(display, window, "_NET_WM_STRUT_PARTIAL", &values) &&
                         values.size() >= 12;
    if (partial ||
        (GetCardinalsProperty(display, window, "_NET_WM_STRUT", &values) && values.size() >= 4)) {
        Strut strut{window, values[0], values[1], values[2], values[3]};
        const uint32_t anywhere = UINT32_MAX;
        strut.leftEndY = strut.rightEndY = strut.topEndX = strut.bottomEndX = anywhere;
        if (partial) {
            strut.leftStartY = values[4];
            strut.leftEndY = values[5];
            strut.rightStartY = values[6];
            strut.rightEndY = values[7];
            strut.topStartX = values[8];
            strut.topEndX = values[9];
            strut.bottomStartX = values[10];
            strut.bottomEndX = values[11];
        }
        struts->push_back(strut);
    }
    if (depth == 0) return;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(display->conn, xcb_query_tree(display->conn, window), nullptr);
    if (tree == nullptr) return;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    std::vector<uint32_t> kids(children, children + xcb_query_tree_children_length(tree));
    free(tree);
    for (uint32_t kid : kids) CollectStruts(display, kid, depth - 1, struts);
}

std::vector<Strut> FindStruts(XDisplay* display) {
    std::vector<Strut> struts;
    // Root, a frame, its client, and one more level for window managers that nest frames.
    CollectStruts(display, display->root, 3, &struts);
    return struts;
}

bool ReadWorkAreaProperty(XDisplay* display, Rect* area) {
    std::vector<uint32_t> values;
    if (!GetCardinalsProperty(display, display->root, "_NET_WORKAREA", &values)) return false;
    const size_t desktop = static_cast<size_t>(std::max(CurrentDesktop(display), 0));
    if (values.size() < 4 * (desktop + 1)) return false;
    const uint32_t* entry = &values[4 * desktop];
    *area = Rect{static_cast<int>(entry[0]), static_cast<int>(entry[1]), static_cast<int>(entry[2]),
                 static_cast<int>(entry[3])};
    return true;
}

// Whether the inclusive range [start, end] meets [low, high).
static bool Meets(uint32_t start, uint32_t end, int low, int high) {
    return int64_t{start} < high && int64_t{end} >= low;
}

static Rect WithoutStruts(const Rect& monitor, const std::vector<Strut>& struts, int screenWidth,
                          int screenHeight) {
    int left = monitor.x, top = monitor.y, right = monitor.Right(), bottom = monitor.Bottom();
    for (const Strut& s : struts) {
        const int64_t leftEdge = s.left, topEdge = s.top;
        const int64_t rightEdge = int64_t{screenWidth} - s.right;
        const int64_t bottomEdge = int64_t{screenHeight} - s.bottom;
        if (s.left > 0 && Meets(s.leftStartY, s.leftEndY, monitor.y, monitor.Bottom()) &&
            leftEdge > left) {
            left = static_cast<int>(std::min<int64_t>(leftEdge, right));
        }
        if (s.right > 0 && Meets(s.rightStartY, s.rightEndY, monitor.y, monitor.Bottom()) &&
            rightEdge < right) {
            right = static_cast<int>(std::max<int64_t>(rightEdge, left));
        }
        if (s.top > 0 && Meets(s.topStartX, s.topEndX, monitor.x, monitor.Right()) &&
            topEdge > top) {
            top = static_cast<int>(std::min<int64_t>(topEdge, bottom));
        }
        if (s.bottom > 0 && Meets(s.bottomStartX, s.bottomEndX, monitor.x, monitor.Right()) &&
            bottomEdge < bottom) {
            bottom = static_cast<int>(std::max<int64_t>(bottomEdge, top));
        }
    }
    return Rect{left, top, right - left, bottom - top};
}

static Rect Intersection(const Rect& a, const Rect& b) {
    const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int right = std::min(a.Right(), b.Right()), bottom = std::min(a.Bottom(), b.Bottom());
    if (right <= left || bottom <= top) return Rect{left, top, 0, 0};
    return Rect{left, top, right - left, bottom - top};
}

Rect UsableArea(XDisplay* display, const Rect& monitor) {
    const std::vector<Strut> struts = FindStruts(display);
    if (!struts.empty()) return WithoutStruts(monitor, struts, display->width, display->height);
    Rect workArea;
    if (ReadWorkAreaProperty(display, &workArea)) return Intersection(monitor, workArea);
    return monitor;
}

uint32_t ActiveWindow(XDisplay* display) {
    std::vector<uint32_t> values;
    if (!GetCardinalsProperty(display, display->root, "_NET_ACTIVE_WINDOW", &values) ||
        values.empty()) {
        return 0;
    }
    return values[0];
}

int CurrentDesktop(XDisplay* display) {
    std::vector<uint32_t> values;
    if (!GetCardinalsProperty(display, display->root, "_NET_CURRENT_DESKTOP", &values) ||
        values.empty() || values[0] > INT32_MAX) {
        return -1;
    }
    return static_cast<int>(values[0]);
}

bool HasWindowState(XDisplay* display, uint32_t window, std::string_view state) {
    std::vector<uint32_t> states;
    if (!GetCardinalsProperty(display, window, "_NET_WM_STATE", &states)) return false;
    const uint32_t atom = InternAtom(display, state);
    return std::find(states.begin(), states.end(), atom) != states.end();
}

static bool SendToRoot(XDisplay* display, uint32_t window, std::string_view type,
                       const std::array<uint32_t, 5>& data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = InternAtom(display, type);
    for (size_t i = 0; i < data.size(); ++i) event.data.data32[i] = data[i];
    xcb_send_event(display->conn, 0, display->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    return SyncDisplay(display);
}

bool RequestClose(XDisplay* display, uint32_t window) {
    return SendToRoot(display, window, "_NET_CLOSE_WINDOW",
                      {XCB_CURRENT_TIME, kSourcePager, 0, 0, 0});
}

bool RequestActivate(XDisplay* display, uint32_t window) {
    return SendToRoot(display, window, "_NET_ACTIVE_WINDOW",
                      {kSourcePager, XCB_CURRENT_TIME, 0, 0, 0});
}

bool RequestMaximize(XDisplay* display, uint32_t window) {
    return SendToRoot(display, window, "_NET_WM_STATE",
                      {kStateAdd, InternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT"),
                       InternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ"), kSourcePager, 0});
}

bool RequestDesktop(XDisplay* display, int desktop) {
    return SendToRoot(display, display->root, "_NET_CURRENT_DESKTOP",
                      {static_cast<uint32_t>(desktop), XCB_CURRENT_TIME, 0, 0, 0});
}

uint32_t MapBottomPanel(XDisplay* display, int height) {
    xcb_connection_t* c = display->conn;
    if (height <= 0 || height > display->height) return 0;
    const xcb_window_t panel = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, panel, display->root, 0,
                      static_cast<int16_t>(display->height - height),
                      static_cast<uint16_t>(display->width), static_cast<uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const uint32_t dock = InternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, InternAtom(display, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &dock);
    const uint32_t bottom = static_cast<uint32_t>(height);
    const uint32_t lastX = static_cast<uint32_t>(display->width - 1);
    const uint32_t strut[12] = {0, 0, 0, bottom, 0, 0, 0, 0, 0, 0, 0, lastX};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel,
                        InternAtom(display, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12,
                        strut);
    xcb_map_window(c, panel);
    return SyncDisplay(display) ? panel : 0;
}
