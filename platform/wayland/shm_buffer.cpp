// wl_shm buffers: memory files mapped here and by the compositor; a buffer is
// drawn into again only once the compositor has released it.
#include "wayland/shm_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

static void Release(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy = false; }

static const wl_buffer_listener kBufferListener = {Release};

static void FreeBuffer(ShmBuffer& buffer) {
    if (buffer.buffer != nullptr) wl_buffer_destroy(buffer.buffer);
    if (buffer.pixels != nullptr) munmap(buffer.pixels, buffer.bytes);
    buffer = ShmBuffer{};
}

static bool MakeBuffer(wl_shm* shm, int32_t width, int32_t height, ShmBuffer* made) {
    const int64_t stride = int64_t{width} * 4;
    const int64_t bytes = stride * height;
    if (width <= 0 || height <= 0 || bytes > INT32_MAX) return false;
    const int fd = memfd_create("busybar-buffer", MFD_CLOEXEC);
    if (fd < 0) return false;
    void* pixels = MAP_FAILED;
    if (ftruncate(fd, bytes) == 0) {
        pixels =
            mmap(nullptr, static_cast<size_t>(bytes), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (pixels == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(bytes));
    made->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, static_cast<int32_t>(stride),
                                             WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    made->pixels = static_cast<uint32_t*>(pixels);
    made->bytes = static_cast<size_t>(bytes);
    made->width = width;
    made->height = height;
    return true;
}

ShmBuffer* ShmBufferIdle(wl_shm* shm, std::list<ShmBuffer>& pool, int32_t width, int32_t height) {
    // Buffers of another size are of no more use once the compositor lets them go.
    for (ShmBuffer& buffer : pool) {
        if (!buffer.busy && (buffer.width != width || buffer.height != height)) FreeBuffer(buffer);
    }
    std::erase_if(pool, [](const ShmBuffer& buffer) { return buffer.buffer == nullptr; });
    for (ShmBuffer& buffer : pool) {
        if (!buffer.busy) return &buffer;
    }
    ShmBuffer made;
    if (!MakeBuffer(shm, width, height, &made)) return nullptr;
    // A list keeps its elements where they are, so the listener can hold the address.
    ShmBuffer& buffer = pool.emplace_back(made);
    wl_buffer_add_listener(buffer.buffer, &kBufferListener, &buffer);
    return &buffer;
}

void ShmBufferFreePool(std::list<ShmBuffer>& pool) {
    for (ShmBuffer& buffer : pool) FreeBuffer(buffer);
    pool.clear();
}
