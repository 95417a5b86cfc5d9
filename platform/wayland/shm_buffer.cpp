/*
 * Shares one block of memory three ways: mapped here, handed to the compositor as a wl_buffer, and
 * wrapped in an SDL surface, so what is drawn needs no copying. Make fills an object that already
 * owns what it has got, so a failure at a later step is cleaned up by the destructor. After that
 * only the busy flag changes, set on commit and cleared by the release event.
 */
#include "platform/wayland/shm_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

namespace platform {

namespace {

// Static because libwayland keeps the pointer to the listener, not a copy.
constexpr wl_buffer_listener BufferListener{
    [](void* data, wl_buffer* buffer) { ShmBuffer::Released(data, buffer); },
};

} // namespace

void ShmBuffer::Released(void* data, wl_buffer*)
{
    static_cast<ShmBuffer*>(data)->busy_ = false;
}

std::unique_ptr<ShmBuffer> ShmBuffer::Make(wl_shm* shm, int width, int height, std::string& error)
{
    constexpr int BytesPerPixel = 4;
    // Dividing keeps the check itself from overflowing, and the tests for zero come first to
    // protect the division. The byte count must fit the pool's 32-bit size: at height 1080 the
    // widest buffer allowed is 536870911 / 1080 = 497102 pixels.
    if (width <= 0 || height <= 0 ||
        width > std::numeric_limits<std::int32_t>::max() / BytesPerPixel / height) {
        error =
            "a buffer of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is too large";
        return nullptr;
    }
    std::unique_ptr<ShmBuffer> made(new ShmBuffer);
    made->width_ = width;
    made->height_ = height;
    const int stride = width * BytesPerPixel;
    made->bytes_ = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    // Sealed against shrinking, so that the compositor never reads past a file cut short.
    const int file = memfd_create("lumiblend-buffer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file < 0) {
        error = std::string("cannot make a buffer's memory: ") + std::strerror(errno);
        return nullptr;
    }
    // The new file is empty, and touching a mapping past its end would raise SIGBUS, so it gets
    // its size before anything is drawn. The added bytes read as zero, which is black.
    if (ftruncate(file, static_cast<off_t>(made->bytes_)) != 0) {
        error = std::string("cannot make a buffer's memory: ") + std::strerror(errno);
        close(file);
        return nullptr;
    }
    fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    void* pixels = mmap(nullptr, made->bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (pixels == MAP_FAILED) {
        error = std::string("cannot map a buffer's memory: ") + std::strerror(errno);
        close(file);
        return nullptr;
    }
    made->pixels_ = pixels;
    wl_shm_pool* pool = wl_shm_create_pool(shm, file, static_cast<std::int32_t>(made->bytes_));
    made->buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory; neither the pool nor the file is needed any more.
    wl_shm_pool_destroy(pool);
    close(file);
    // The listener holds this object's bare address, so the object must not move; the destructor
    // destroys the buffer, after which no release reaches it.
    wl_buffer_add_listener(made->buffer_, &BufferListener, made.get());
    // SDL only borrows these pixels: freeing the surface leaves the mapping, which the destructor
    // unmaps itself.
    made->surface_ =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, stride, SDL_PIXELFORMAT_XRGB8888);
    if (made->surface_ == nullptr) {
        error = std::string("cannot draw into a buffer: ") + SDL_GetError();
        return nullptr;
    }
    return made;
}

// Also runs on a half-made object, hence the null checks. The mapping goes last because the
// surface points into it.
ShmBuffer::~ShmBuffer()
{
    if (surface_ != nullptr) {
        SDL_FreeSurface(surface_);
    }
    if (buffer_ != nullptr) {
        wl_buffer_destroy(buffer_);
    }
    if (pixels_ != nullptr) {
        munmap(pixels_, bytes_);
    }
}

} // namespace platform
