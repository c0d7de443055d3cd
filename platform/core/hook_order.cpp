#include "core/hook_order.h"

#include <span>

static const HookSource* OpenFirst(std::span<const HookSource* const> order) {
    for (const HookSource* source : order) {
        if (source->open()) return source;
    }
    return nullptr;
}

const HookSource* OpenBestSource(const HookSources& sources, bool waylandSession, FILE* notices) {
    const HookSource* const x11Order[] = {sources.xinput2, sources.evdev};
    const HookSource* const waylandOrder[] = {sources.evdev, sources.extIdle, sources.kdeIdle,
                                              sources.gnomeIdle, sources.xinput2};
    const HookSource* opened = waylandSession ? OpenFirst(waylandOrder) : OpenFirst(x11Order);
    if (notices != nullptr) {
        // A failed write changes nothing here: the hook counts all the same.
        std::fputs(opened != nullptr ? opened->waylandNotice : kNoSourceNotice, notices);
        std::fflush(notices);
    }
    return opened;
}

const HookSource* ProbeBestSource(const HookSources& sources, bool waylandSession, FILE* notices) {
    const HookSource* opened = OpenBestSource(sources, waylandSession, notices);
    if (opened != nullptr) opened->close();
    return opened;
}
