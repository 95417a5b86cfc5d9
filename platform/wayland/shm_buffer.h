// One buffer of pixels shared with the compositor (wl_shm): an anonymous file mapped here and
// handed over, XRGB8888, which every compositor takes. The compositor reads it from the commit
// that attaches it until it releases it; until then it is busy and not drawn into. Drawing goes
// through an SDL surface over the same memory, which is all the SDL screen's window drawing needs.
#pragma once

#include "platform/wayland/surface_size.h"

#include <SDL.h>
#include <wayland-client.h>

#include <memory>
#include <string>

namespace platform {

class ShmBuffer {
public:
    // A buffer of that size in pixels; null, with why in `error`, when the memory or the
    // compositor's buffer cannot be had.
    static std::unique_ptr<ShmBuffer> Make(wl_shm* shm, int width, int height, std::string& error);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* Buffer() const { return buffer_; }
    SDL_Surface& Surface() const { return *surface_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Attached and committed: busy until the compositor releases it.
    void Committed() { busy_ = true; }
    bool Busy() const { return busy_; }
    // Whether its pixels lag behind a whole drawing made into another buffer, so that only a
    // whole drawing makes it right again. A new buffer holds nothing yet.
    bool stale = true;

    // The compositor's release, through the buffer's listener.
    static void Released(void* data, wl_buffer* buffer);

private:
    ShmBuffer() = default;

    wl_buffer* buffer_ = nullptr;
    void* pixels_ = nullptr;
    std::size_t bytes_ = 0;
    SDL_Surface* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool busy_ = false;
};

} // namespace platform
