// Pixel buffers shared with the compositor through wl_shm.
#pragma once

#include <wayland-client.h>  // for wl_shm, wl_buffer

#include <cstddef>
#include <cstdint>
#include <list>

struct ShmBuffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;  // XRGB8888, rows of width pixels
    size_t bytes = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool busy = false;  // attached and not yet released by the compositor
};

// A buffer of the pool that the compositor does not hold, of this size; made
// when there is none. nullptr when one cannot be made.
ShmBuffer* ShmBufferIdle(wl_shm* shm, std::list<ShmBuffer>& pool, int32_t width, int32_t height);

void ShmBufferFreePool(std::list<ShmBuffer>& pool);
