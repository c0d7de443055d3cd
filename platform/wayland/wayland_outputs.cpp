// The compositor's outputs: their mode, scale and logical size, which one is
// current, and which come and go.
#include "wayland/wayland_outputs.h"

#include <algorithm>
#include <list>

// The highest version of wl_output this code speaks: scale, done and release.
static constexpr uint32_t kOutputVersion = 3;

// Scales beyond this are taken as this one, which keeps buffer sizes in range.
static constexpr int32_t kLargestScale = 8;

struct WaylandOutput {
    wl_output* output = nullptr;
    uint32_t name = 0;  // its global's name, to notice when it goes
    zxdg_output_v1* xdgOutput = nullptr;
    int32_t modeWidth = 0;  // the current mode, in the output's pixels
    int32_t modeHeight = 0;
    int32_t logicalWidth = 0;  // from xdg-output: the size in surface coordinates
    int32_t logicalHeight = 0;
    int32_t scale = 1;
    bool described = false;  // its first description is complete
};

// The current output is kept by name rather than by pointer, so erasing an entry can't leave a
// dangling reference; Current() looks it up afresh each time.
struct Outputs {
    // A list because its entries never move: adding or erasing one output leaves the addresses
    // given to the other listeners valid, which a vector would not.
    std::list<WaylandOutput> all;  // listeners hold pointers to the entries
    uint32_t current = 0;          // the current output's global name, 0 for none
    uint32_t generation = 0;
};

static Outputs outputs;

static WaylandOutput* Current() {
    for (WaylandOutput& output : outputs.all) {
        if (output.name == outputs.current) return &output;
    }
    return nullptr;
}

// The data pointer is the list entry that was passed when the listener was added.
static WaylandOutput& Of(void* data) { return *static_cast<WaylandOutput*>(data); }

static void Geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                     const char*, int32_t) {}

// An output may announce modes it is not using; only the one flagged current sets the size.
static void Mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    Of(data).modeWidth = width;
    Of(data).modeHeight = height;
    // Version 1 sends no done: its mode is its description.
    if (wl_output_get_version(Of(data).output) < WL_OUTPUT_DONE_SINCE_VERSION) {
        Of(data).described = true;
    }
}

// Changes are looked at after dispatching, not here.
static void Done(void* data, wl_output*) { Of(data).described = true; }

// The lower bound of 1 also keeps the divisions in WaylandOutputsWidth and WaylandOutputsHeight
// from dividing by zero.
static void Scale(void* data, wl_output*, int32_t factor) {
    Of(data).scale = std::clamp(factor, 1, kLargestScale);
}

static void Name(void*, wl_output*, const char*) {}
static void Description(void*, wl_output*, const char*) {}

// Name and Description belong to version 4, so an output bound at 3 or lower never sends them;
// they only fill the listener's slots.
static const wl_output_listener kOutputListener = {Geometry, Mode, Done, Scale, Name, Description};

static void LogicalPosition(void*, zxdg_output_v1*, int32_t, int32_t) {}

static void LogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    Of(data).logicalWidth = width;
    Of(data).logicalHeight = height;
}

static void XdgDone(void*, zxdg_output_v1*) {}
static void XdgName(void*, zxdg_output_v1*, const char*) {}
static void XdgDescription(void*, zxdg_output_v1*, const char*) {}

static const zxdg_output_v1_listener kXdgOutputListener = {LogicalPosition, LogicalSize, XdgDone,
                                                           XdgName, XdgDescription};

// Destroys the protocol objects but leaves the list entry to the caller. The xdg output goes
// first, as it was made from the wl_output. Before version 3 there is no release request, so only
// the client's proxy is destroyed.
static void Release(WaylandOutput& output) {
    if (output.xdgOutput != nullptr) zxdg_output_v1_destroy(output.xdgOutput);
    if (wl_output_get_version(output.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
        wl_output_release(output.output);
    } else {
        wl_output_destroy(output.output);
    }
}

void WaylandOutputsAdd(wl_registry* registry, uint32_t name, uint32_t version) {
    // The entry is made in the list first, so that the address handed to the listener is its final
    // one.
    WaylandOutput& output = outputs.all.emplace_back();
    output.name = name;
    output.output = static_cast<wl_output*>(
        wl_registry_bind(registry, name, &wl_output_interface, std::min(version, kOutputVersion)));
    wl_output_add_listener(output.output, &kOutputListener, &output);
    // The first output to arrive becomes current; later ones leave the choice alone.
    if (outputs.current == 0) outputs.current = name;
    ++outputs.generation;
}

bool WaylandOutputsRemove(uint32_t name) {
    auto gone = std::find_if(outputs.all.begin(), outputs.all.end(),
                             [name](const WaylandOutput& output) { return output.name == name; });
    if (gone == outputs.all.end()) return false;
    // Released before erasing, since the proxies' listener data points into this entry.
    Release(*gone);
    outputs.all.erase(gone);
    if (outputs.current == name) {
        // The longest-known output that remains takes over, or 0 when the list is empty.
        outputs.current = outputs.all.empty() ? 0 : outputs.all.front().name;
    }
    ++outputs.generation;
    return true;
}

// Can be called again after outputs were added: entries that already have an xdg output are
// skipped. Without a manager the logical sizes stay 0 and the size queries fall back to mode and
// scale.
void WaylandOutputsFollowLogicalSizes(zxdg_output_manager_v1* manager) {
    if (manager == nullptr) return;
    for (WaylandOutput& output : outputs.all) {
        if (output.xdgOutput != nullptr) continue;
        output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(manager, output.output);
        zxdg_output_v1_add_listener(output.xdgOutput, &kXdgOutputListener, &output);
    }
}

void WaylandOutputsForget() {
    for (WaylandOutput& output : outputs.all) Release(output);
    outputs = Outputs{};
}

wl_output* WaylandOutputsCurrent() {
    const WaylandOutput* output = Current();
    return output != nullptr ? output->output : nullptr;
}

bool WaylandOutputsCurrentDescribed() {
    const WaylandOutput* output = Current();
    // A complete description isn't enough: both sizes must also be positive, so a caller never
    // gets an empty screen.
    return output != nullptr && output->described && WaylandOutputsWidth() > 0 &&
           WaylandOutputsHeight() > 0;
}

uint32_t WaylandOutputsCurrentName() { return outputs.current; }

bool WaylandOutputsAnother() {
    return std::any_of(outputs.all.begin(), outputs.all.end(),
                       [](const WaylandOutput& output) { return output.name != outputs.current; });
}

// Picks the first output in arrival order with a different name: with 5, 7 and 9, moving off 7
// gives 5 and moving off 5 gives 7. The generation stays as it is, since no output came or went.
bool WaylandOutputsMoveOff(uint32_t name) {
    for (const WaylandOutput& output : outputs.all) {
        if (output.name != name) {
            outputs.current = output.name;
            return true;
        }
    }
    return false;
}

uint32_t WaylandOutputsGeneration() { return outputs.generation; }

int32_t WaylandOutputsWidth() {
    const WaylandOutput* output = Current();
    if (output == nullptr) return 0;
    // The logical size wins because wl_output's scale is a whole number: a 3840 wide mode shown at
    // 1.5 is 2560 logical, while an announced scale of 2 would give 1920.
    return output->logicalWidth > 0 ? output->logicalWidth : output->modeWidth / output->scale;
}

int32_t WaylandOutputsHeight() {
    const WaylandOutput* output = Current();
    if (output == nullptr) return 0;
    return output->logicalHeight > 0 ? output->logicalHeight : output->modeHeight / output->scale;
}

int32_t WaylandOutputsScale() {
    const WaylandOutput* output = Current();
    return output != nullptr ? output->scale : 1;
}
