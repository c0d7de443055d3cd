#include "core/hook_order.h"

static const HookSource* OpenFirst(std::span<const HookSource* const> order) {
    for (const HookSource* source : order) {
        if (source->open()) return source;
    }
    return nullptr;
}

const HookSource* OpenBestHookSource(std::span<const HookSource* const> order, FILE* notices) {
    const HookSource* opened = OpenFirst(order);
    if (notices != nullptr) {
        // A failed write changes nothing here: the hook counts all the same.
        std::fputs(opened != nullptr ? opened->waylandNotice : kNoSourceNotice, notices);
        std::fflush(notices);
    }
    return opened;
}

const HookSource* ProbeBestHookSource(std::span<const HookSource* const> order, FILE* notices) {
    const HookSource* opened = OpenBestHookSource(order, notices);
    if (opened != nullptr) opened->close();
    return opened;
}
