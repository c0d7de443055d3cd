// make_icons DIR SIZE...: the icon files of the hicolor theme, made at build time from the
// drawing the X11 window uses: DIR/<size>x<size>/apps/busybar.png for each size, and
// DIR/scalable/apps/busybar.svg, the drawing at 48 pixels as a scalable one.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "meter_icon.h"
#include "png_image.h"
#include "svg_image.h"

// The size whose drawing the scalable icon repeats.
static constexpr int kScalableGrid = 48;

// Writes the bytes to dir/name, making dir first. False, after saying why, on any failure.
static bool WriteFile(const std::filesystem::path& dir, const char* name, const void* bytes,
                      size_t length) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "make_icons: %s: %s\n", dir.c_str(), error.message().c_str());
        return false;
    }
    const std::filesystem::path path = dir / name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "make_icons: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(bytes, 1, length, file) == length;
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

static bool WritePng(const std::filesystem::path& root, int size) {
    std::vector<uint8_t> png;
    if (!EncodePng(size, size, MeterIconPixels(size), &png)) {
        std::fprintf(stderr, "make_icons: cannot encode the icon at %d pixels\n", size);
        return false;
    }
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    return WriteFile(root / folder / "apps", "busybar.png", png.data(), png.size());
}

static bool WriteSvg(const std::filesystem::path& root) {
    std::string svg;
    if (!PixelsAsSvg(kScalableGrid, MeterIconPixels(kScalableGrid), &svg)) {
        std::fprintf(stderr, "make_icons: cannot draw the scalable icon\n");
        return false;
    }
    return WriteFile(root / "scalable" / "apps", "busybar.svg", svg.data(), svg.size());
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icons DIR SIZE...\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    for (int i = 2; i < argc; ++i) {
        char* end = nullptr;
        errno = 0;
        const long size = std::strtol(argv[i], &end, 10);
        if (errno != 0 || end == argv[i] || *end != '\0' || size < 1 || size > kMaxPngSide ||
            size > kMaxMeterIconSize) {
            std::fprintf(stderr, "make_icons: not a size: %s\n", argv[i]);
            return 2;
        }
        if (!WritePng(root, static_cast<int>(size))) return 1;
    }
    return WriteSvg(root) ? 0 : 1;
}
