// Names of the shared objects: one set per user and session.
#include "segment_name.h"

#include <algorithm>  // for std::min
#include <charconv>   // for parsing the display number
#include <cstdint>    // for uint32_t

static constexpr std::string_view kNoDisplayKey = "nodisplay";

// Hosts that name the local display by its socket.
static constexpr std::string_view kLocalHosts[] = {"", "unix"};

static std::string SanitisedKey(std::string_view text) {
    std::string key(text.substr(0, kMaxDisplayKey));
    for (char& c : key) {
        bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
        if (!kept) c = '_';
    }
    return key;
}

// Text that is no display name keeps its own key: it ends in a letter, and
// the key of a display name ends in its number.
static std::string KeyOfOtherText(std::string_view text) {
    constexpr std::string_view suffix = "-raw";
    return SanitisedKey(text.substr(0, kMaxDisplayKey - suffix.size())) += suffix;
}

static bool IsDecimal(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::string DisplayKey(const char* display) {
    if (display == nullptr || *display == '\0') return std::string(kNoDisplayKey);
    std::string_view text(display);
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return KeyOfOtherText(text);

    std::string_view host = text.substr(0, colon);
    std::string_view rest = text.substr(colon + 1);
    std::string_view number = rest.substr(0, rest.find('.'));
    if (number.size() < rest.size() && !IsDecimal(rest.substr(number.size() + 1))) {
        return KeyOfOtherText(text);
    }
    // Parse and print the number again so that ":0" and ":00" agree.
    uint32_t value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc{} || end != number.data() + number.size()) {
        return KeyOfOtherText(text);
    }
    std::string numberText = std::to_string(value);
    for (std::string_view local : kLocalHosts) {
        if (host == local) return numberText;
    }
    std::string key = SanitisedKey(host);
    key.resize(std::min(key.size(), kMaxDisplayKey - numberText.size() - 1));
    return key + "-" + numberText;
}

std::string WaylandKey(const char* waylandDisplay, const char* runtimeDir) {
    constexpr std::string_view suffix = "-wayland";
    std::string_view name(waylandDisplay != nullptr ? waylandDisplay : "");
    std::string_view dir(runtimeDir != nullptr ? runtimeDir : "");
    while (dir.size() > 1 && dir.ends_with('/')) dir.remove_suffix(1);
    // libwayland finds a bare name in the runtime directory: "$XDG_RUNTIME_DIR/wayland-1"
    // and "wayland-1" are the same socket.
    if (name.starts_with('/') && dir.starts_with('/') && name.size() > dir.size() + 1 &&
        name.starts_with(dir) && name[dir.size()] == '/' &&
        name.find('/', dir.size() + 1) == std::string_view::npos) {
        name.remove_prefix(dir.size() + 1);
    }
    const size_t kept = std::min(name.size(), kMaxDisplayKey - suffix.size());
    return SanitisedKey(name.substr(name.size() - kept)) += suffix;
}

std::string SessionKey(const char* waylandDisplay, const char* display, const char* runtimeDir) {
    if (waylandDisplay != nullptr && *waylandDisplay != '\0') {
        return WaylandKey(waylandDisplay, runtimeDir);
    }
    return DisplayKey(display);
}

std::string SegmentObjectName(SegmentObject object, std::string_view key, bool inRuntimeDir,
                              uid_t uid) {
    // The prefixes differ before the key, so no key can make one object's
    // name equal to another's.
    std::string name;
    switch (object) {
        case SegmentObject::counter:
            name = "busyhook-";
            break;
        case SegmentObject::setupLock:
            name = "busyhook.setup-";
            break;
        case SegmentObject::installerLock:
            name = "busyhook.installer-";
            break;
    }
    if (!inRuntimeDir) name = "/" + name + std::to_string(uid) + "-";
    name += key;
    return name;
}
