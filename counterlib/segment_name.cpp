// Names of the shared objects: one set per user and session.
#include "segment_name.h"

#include <algorithm>  // for std::all_of, std::min
#include <charconv>   // for parsing the display number
#include <cinttypes>  // for PRIx64
#include <cstdint>    // for uint32_t, uint64_t
#include <cstdio>     // for snprintf

static constexpr std::string_view kNoDisplayKey = "nodisplay";

// Hosts that name the local display by its socket.
static constexpr std::string_view kLocalHosts[] = {"", "unix"};

// Separates a key's readable part from the digest of the whole name. It is
// none of the characters a readable part keeps, so a key with a digest never
// equals one without.
static constexpr char kDigestMark = '~';
// The mark and 16 hexadecimal digits.
static constexpr size_t kDigestSize = 17;
// The least room a key is made in: a host's, beside a 32-bit display number.
static_assert(kMaxDisplayKey - 11 > kDigestSize, "a shortened key keeps a readable part");

static bool IsKept(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// FNV-1a, 64 bits: the whole name, every byte of it, in a few characters.
static uint64_t Digest(std::string_view text) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    return hash;
}

// The key of `text` in at most `room` characters: the text itself when it is
// short enough and only of [A-Za-z0-9._-], so that it stands for that text
// alone; otherwise as much of it as fits (its end when `keepEnd`), characters
// outside that set made '_', then '~' and a digest of the whole text, so that
// two texts that differ anywhere differ here too.
static std::string TextKey(std::string_view text, size_t room, bool keepEnd) {
    if (text.size() <= room && std::all_of(text.begin(), text.end(), IsKept)) {
        return std::string(text);
    }
    const size_t kept = std::min(text.size(), room - kDigestSize);
    std::string key(keepEnd ? text.substr(text.size() - kept) : text.substr(0, kept));
    for (char& c : key) {
        if (!IsKept(c)) c = '_';
    }
    char digest[kDigestSize + 1];
    std::snprintf(digest, sizeof digest, "%c%016" PRIx64, kDigestMark, Digest(text));
    return key += digest;
}

// Text that is no display name keeps its own key: it ends in a letter, and
// the key of a display name ends in its number.
static std::string KeyOfOtherText(std::string_view text) {
    constexpr std::string_view kRawSuffix = "-raw";
    return TextKey(text, kMaxDisplayKey - kRawSuffix.size(), false) += kRawSuffix;
}

static bool IsDecimal(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::string DisplaySegmentKey(const char* display) {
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
    return TextKey(host, kMaxDisplayKey - numberText.size() - 1, false) + "-" + numberText;
}

std::string WaylandSegmentKey(const char* waylandDisplay, const char* runtimeDir) {
    constexpr std::string_view kWaylandSuffix = "-wayland";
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
    // The end of a long path tells sockets apart, so the readable part keeps it.
    return TextKey(name, kMaxDisplayKey - kWaylandSuffix.size(), true) += kWaylandSuffix;
}

std::string SessionSegmentKey(const char* waylandDisplay, const char* display,
                              const char* runtimeDir) {
    if (waylandDisplay != nullptr && *waylandDisplay != '\0') {
        return WaylandSegmentKey(waylandDisplay, runtimeDir);
    }
    return DisplaySegmentKey(display);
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
