// Whether the X server is Xwayland, the X server of a Wayland compositor. A recent one has an
// extension of that name and may name its RandR outputs as the compositor does (Meta-0 under
// mutter 48); an older one names them XWAYLAND0, XWAYLAND1 and so on, one for each of the
// compositor's outputs.
#include "x11/x11_xwayland_server.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>  // for free
#include <string_view>
#include <vector>

#include "x11/x11_display.h"

static bool HasXwaylandExtension() {
    static constexpr std::string_view kName = "XWAYLAND";
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
        x11.conn, xcb_query_extension(x11.conn, static_cast<uint16_t>(kName.size()), kName.data()),
        nullptr);
    const bool present = reply != nullptr && reply->present != 0;
    free(reply);
    return present;
}

bool ServerIsXwayland() {
    if (HasXwaylandExtension()) return true;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(x11.conn, &xcb_randr_id);
    if (randr == nullptr || randr->present == 0) return false;
    xcb_randr_get_screen_resources_current_reply_t* resources =
        xcb_randr_get_screen_resources_current_reply(
            x11.conn, xcb_randr_get_screen_resources_current(x11.conn, x11.screen->root), nullptr);
    if (resources == nullptr) return false;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources);
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources);
    std::vector<xcb_randr_get_output_info_cookie_t> cookies;
    for (int i = 0; i < count; ++i) {
        cookies.push_back(
            xcb_randr_get_output_info(x11.conn, outputs[i], resources->config_timestamp));
    }
    free(resources);
    bool xwayland = false;
    for (const xcb_randr_get_output_info_cookie_t cookie : cookies) {
        xcb_randr_get_output_info_reply_t* info =
            xcb_randr_get_output_info_reply(x11.conn, cookie, nullptr);
        if (info == nullptr) continue;
        const std::string_view name(
            reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info)),
            static_cast<size_t>(xcb_randr_get_output_info_name_length(info)));
        xwayland = xwayland || name.starts_with("XWAYLAND");
        free(info);
    }
    return xwayland;
}
