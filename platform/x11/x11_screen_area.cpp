// The screen that placement measures on X11. On a desktop with several monitors it is the
// primary monitor (the first one RandR lists when none is primary), so offsets count from a
// real monitor's edges and a default meter never lands in the dead area between uneven
// monitors; and it is that monitor less the room panels reserve, so a bottom panel does not
// cover the meter.
#include "x11/x11_screen_area.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>  // for free
#include <limits>
#include <vector>

#include "core/std_window.h"
#include "pm.h"
#include "x11/x11_display.h"

constexpr int kStrutPartialLength = 12;
constexpr int kStrutLength = 4;

static std::vector<uint32_t> RootProperty(xcb_atom_t property, uint32_t length) {
    return X11PropertyValues32(AskX11Property32(x11.screen->root, property, length));
}

// The root window's size now: the connection's setup keeps the size it had at connecting.
static void RootSize(int32_t* width, int32_t* height) {
    *width = x11.screen->width_in_pixels;
    *height = x11.screen->height_in_pixels;
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(x11.conn, xcb_get_geometry(x11.conn, x11.screen->root), nullptr);
    if (reply != nullptr) {
        *width = reply->width;
        *height = reply->height;
    }
    free(reply);
}

// The primary monitor, else the first; the whole root window when RandR lists none.
static RootBox PrimaryMonitor(int32_t rootWidth, int32_t rootHeight) {
    RootBox monitor{0, 0, rootWidth, rootHeight};
    if (x11.randrFirstEvent == 0) return monitor;
    xcb_randr_get_monitors_reply_t* reply = xcb_randr_get_monitors_reply(
        x11.conn, xcb_randr_get_monitors(x11.conn, x11.screen->root, 1), nullptr);
    if (reply == nullptr) return monitor;
    bool found = false;
    for (xcb_randr_monitor_info_iterator_t it = xcb_randr_get_monitors_monitors_iterator(reply);
         it.rem > 0; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& info = *it.data;
        if (info.width == 0 || info.height == 0) continue;
        if (!found || info.primary != 0) {
            monitor = RootBox{info.x, info.y, info.width, info.height};
            found = true;
            if (info.primary != 0) break;
        }
    }
    free(reply);
    return monitor;
}

// The struts of every window the window manager lists, asked for all at once.
static std::vector<Strut> PanelStruts() {
    const std::vector<uint32_t> clients =
        RootProperty(x11.atoms.netClientList, std::numeric_limits<uint16_t>::max());
    std::vector<xcb_get_property_cookie_t> partial, plain;
    for (const uint32_t client : clients) {
        partial.push_back(
            AskX11Property32(client, x11.atoms.netWmStrutPartial, kStrutPartialLength));
        plain.push_back(AskX11Property32(client, x11.atoms.netWmStrut, kStrutLength));
    }
    std::vector<Strut> struts;
    for (size_t i = 0; i < clients.size(); ++i) {
        std::vector<uint32_t> v = X11PropertyValues32(partial[i]);
        const std::vector<uint32_t> old = X11PropertyValues32(plain[i]);
        if (v.size() < kStrutPartialLength && old.size() >= kStrutLength) {
            // The older form covers each edge whole.
            constexpr uint32_t kAll = std::numeric_limits<uint32_t>::max() - 1;
            v = {old[0], old[1], old[2], old[3], 0, kAll, 0, kAll, 0, kAll, 0, kAll};
        }
        if (v.size() < kStrutPartialLength) continue;
        if (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0) continue;
        struts.push_back(
            Strut{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]});
    }
    return struts;
}

// The window manager's work area on the current desktop; false when it publishes none.
static bool ManagerWorkArea(RootBox* area) {
    const std::vector<uint32_t> current = RootProperty(x11.atoms.netCurrentDesktop, 1);
    const std::vector<uint32_t> areas =
        RootProperty(x11.atoms.netWorkarea, std::numeric_limits<uint16_t>::max());
    const size_t desktop = current.empty() ? 0 : current[0];
    if (desktop >= areas.size() / 4) return false;
    const uint32_t* a = areas.data() + desktop * 4;
    *area = RootBox{SaturateToLong(a[0]), SaturateToLong(a[1]), SaturateToLong(a[2]),
                    SaturateToLong(a[3])};
    return area->width > 0 && area->height > 0;
}

static RootBox MeasureScreenArea() {
    int32_t rootWidth = 0, rootHeight = 0;
    RootSize(&rootWidth, &rootHeight);
    const RootBox monitor = PrimaryMonitor(rootWidth, rootHeight);
    const std::vector<Strut> struts = PanelStruts();
    RootBox managerArea;
    const bool haveManagerArea = ManagerWorkArea(&managerArea);
    return WorkArea(monitor, rootWidth, rootHeight, struts,
                    haveManagerArea ? &managerArea : nullptr);
}

void MeasureScreenAreaFirst() {
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(x11.conn, &xcb_randr_id);
    if (randr != nullptr && randr->present != 0) {
        // Monitors came with RandR 1.5; an older server is measured as one screen.
        xcb_randr_query_version_reply_t* version = xcb_randr_query_version_reply(
            x11.conn, xcb_randr_query_version(x11.conn, 1, 5), nullptr);
        if (version != nullptr && (version->major_version > 1 ||
                                   (version->major_version == 1 && version->minor_version >= 5))) {
            x11.randrFirstEvent = randr->first_event;
        }
        free(version);
    }
    x11.area = MeasureScreenArea();
}

void WatchScreenArea() {
    // Monitors set or deleted without a mode change reach a client only as a configure notice
    // of the root window.
    const uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x11.conn, x11.screen->root, XCB_CW_EVENT_MASK, &rootEvents);
    if (x11.randrFirstEvent != 0) {
        xcb_randr_select_input(x11.conn, x11.screen->root,
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
}

static bool IsRandrEvent(uint8_t type) {
    return x11.randrFirstEvent != 0 &&
           (type == x11.randrFirstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
            type == x11.randrFirstEvent + XCB_RANDR_NOTIFY);
}

bool HandleScreenAreaEvent(const xcb_generic_event_t* event) {
    const uint8_t type = event->response_type & 0x7F;
    if (type == XCB_PROPERTY_NOTIFY) {
        // Only the root's properties are watched; of those, the work area and the desktop
        // it belongs to.
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->atom != x11.atoms.netWorkarea && notify->atom != x11.atoms.netCurrentDesktop) {
            return true;
        }
    } else if (type == XCB_CONFIGURE_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (notify->window != x11.screen->root) return false;
    } else if (!IsRandrEvent(type)) {
        return false;
    }
    const RootBox area = MeasureScreenArea();
    if (area == x11.area) return true;
    x11.area = area;
    PostToEveryWindowClient(WM_SYSVALUECHANGED, MPFROMLONG(area.width), MPFROMLONG(area.height));
    return true;
}
