// lumiblend_wayland_floor: the least a full-screen Wayland client does to show pictures, the
// floor that the program's presenting on its own Wayland screen (bench/wayland_cost.sh) and its
// start-up are measured against. Plain wl_shm and xdg-shell, no toolkit: it asks for
// full-screen, and draws into XRGB8888 buffers of shared memory, each reused only once the
// compositor has released it:
//
//   lumiblend_wayland_floor push       a new colour in an output-size buffer at each frame
//                                      callback
//   lumiblend_wayland_floor viewport   the same in a 640x480 buffer that the compositor scales
//                                      to the output (wp_viewporter): what its scaling costs
//   lumiblend_wayland_floor fill       one output-size frame of one colour, until it is ended
//
// SIGINT and SIGTERM end it; it then prints "frames N seconds S" on standard error: the frames
// committed from the first frame callback on, and the seconds that took.
#include <viewporter-client-protocol.h>
#include <wayland-client.h>
#include <xdg-shell-client-protocol.h>

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Set from the signal handler and from the compositor's close event; the frame loop tests it on
// each pass. A handler may safely write only such a flag.
volatile sig_atomic_t ended = 0;

struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    // True from the commit until the compositor's release event. While it is set the compositor
    // may still read the pixels, so they must not be written.
    bool busy = false;
};

struct Client {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    wp_viewporter* viewporter = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    bool configured = false;
    // The size from the latest configure event. Zero means the compositor leaves the size to the
    // client, which main refuses.
    int outputWidth = 0;
    int outputHeight = 0;
    Buffer buffers[2];
    // The buffers' size, 640x480 in viewport mode and the output's otherwise. It is fixed before
    // MakeBuffers and read by Show.
    int width = 0;
    int height = 0;
    // Cleared when a frame callback is requested and set when it arrives. It also stays set when
    // both buffers are busy, so the next event tries again.
    bool frameDone = true;
    long frames = 0;
    // Monotonic time at the first frame callback, meaningful only once frames is above zero.
    timespec first{};
};

// Runs once for each global announced during main's first roundtrip. Pointers of globals that are
// not announced stay null, which main checks.
void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    auto& client = *static_cast<Client*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        // Version 4 is needed because surfaces take their version from the compositor object, and
        // wl_surface_damage_buffer came in with 4.
        client.compositor =
            static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        client.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        client.wmBase =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        client.viewporter =
            static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    }
}

constexpr wl_registry_listener RegistryListener{Global, [](void*, wl_registry*, std::uint32_t) {}};
// A ping left unanswered lets the compositor treat the client as hung.
constexpr xdg_wm_base_listener WmBaseListener{
    [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }};
// Closes a configure sequence: the toplevel event with the size comes before this one, so the size
// is known once configured is true. The acknowledgement must precede the commit of the first
// buffer.
constexpr xdg_surface_listener XdgSurfaceListener{[](void* data, xdg_surface* surface, std::uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    static_cast<Client*>(data)->configured = true;
}};
// The two null entries belong to events of later xdg-shell versions, which a base bound at version
// 1 is never sent.
constexpr xdg_toplevel_listener ToplevelListener{
    [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
        auto& client = *static_cast<Client*>(data);
        client.outputWidth = width;
        client.outputHeight = height;
    },
    [](void*, xdg_toplevel*) { ended = 1; }, nullptr, nullptr};
constexpr wl_buffer_listener BufferListener{
    [](void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }};
// A callback fires once, so it is destroyed here and Show requests a new one for each paced frame.
constexpr wl_callback_listener FrameListener{[](void* data, wl_callback* callback, std::uint32_t) {
    wl_callback_destroy(callback);
    static_cast<Client*>(data)->frameDone = true;
}};

// Gives each of the two buffers its own shared memory file. The listener keeps the address of the
// Buffer, so the client must stay where it is while events are dispatched.
bool MakeBuffers(Client& client)
{
    const int stride = client.width * 4;
    // At 640x480 the stride is 2560 bytes and the buffer 1,228,800.
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(client.height);
    for (Buffer& buffer : client.buffers) {
        const int file = memfd_create("wayland-floor", MFD_CLOEXEC);
        // A new memory file is empty; without a length, touching the mapping would raise SIGBUS.
        if (file < 0 || ftruncate(file, static_cast<off_t>(bytes)) != 0) {
            return false;
        }
        void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
        if (pixels == MAP_FAILED) {
            return false;
        }
        wl_shm_pool* pool = wl_shm_create_pool(client.shm, file, static_cast<std::int32_t>(bytes));
        buffer.buffer =
            wl_shm_pool_create_buffer(pool, 0, client.width, client.height, stride, WL_SHM_FORMAT_XRGB8888);
        // The buffer keeps the pool's memory alive, and the mapping outlives the descriptor, so
        // neither is needed any longer.
        wl_shm_pool_destroy(pool);
        close(file);
        buffer.pixels = static_cast<std::uint32_t*>(pixels);
        wl_buffer_add_listener(buffer.buffer, &BufferListener, &buffer);
    }
    return true;
}

// The whole buffer in one colour, committed with a frame callback when asked for.
bool Show(Client& client, std::uint8_t level, bool paced)
{
    Buffer* free = nullptr;
    for (Buffer& buffer : client.buffers) {
        if (!buffer.busy) {
            free = &buffer;
            break;
        }
    }
    // Both buffers are still with the compositor: nothing is committed and no callback is
    // requested.
    if (free == nullptr) {
        return false;
    }
    // Red rises as green falls, with blue fixed: level 160 gives red 160, green 95, blue 96, or
    // 0x00A05F60.
    const std::uint32_t colour = (std::uint32_t{level} << 16) | (std::uint32_t{255u - level} << 8) | 96u;
    std::fill(free->pixels, free->pixels + static_cast<std::size_t>(client.width) * client.height, colour);
    wl_surface_attach(client.surface, free->buffer, 0, 0);
    wl_surface_damage_buffer(client.surface, 0, 0, client.width, client.height);
    // The callback request is part of the surface's pending state, so it has to come before the
    // commit it is to report on.
    if (paced) {
        client.frameDone = false;
        wl_callback_add_listener(wl_surface_frame(client.surface), &FrameListener, &client);
    }
    wl_surface_commit(client.surface);
    free->busy = true;
    return true;
}

// The nanosecond difference may be negative and still adds up: from 5.9 s to 7.1 s is 2 - 0.8 =
// 1.2.
double SecondsSince(const timespec& start)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - start.tv_sec) +
           static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    const char* mode = argc == 2 ? argv[1] : "";
    const bool viewport = std::strcmp(mode, "viewport") == 0;
    const bool fill = std::strcmp(mode, "fill") == 0;
    if (!viewport && !fill && std::strcmp(mode, "push") != 0) {
        std::fprintf(stderr, "usage: lumiblend_wayland_floor push|viewport|fill\n");
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = [](int) { ended = 1; };
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "lumiblend_wayland_floor: cannot connect to the compositor: %s\n",
                     std::strerror(errno));
        return 1;
    }
    Client client;
    wl_registry_add_listener(wl_display_get_registry(display), &RegistryListener, &client);
    // Waits until the compositor has handled the registry request, by which time the globals have
    // been announced.
    wl_display_roundtrip(display);
    if (client.compositor == nullptr || client.shm == nullptr || client.wmBase == nullptr ||
        (viewport && client.viewporter == nullptr)) {
        std::fprintf(stderr, "lumiblend_wayland_floor: the compositor lacks a global this needs\n");
        return 1;
    }
    xdg_wm_base_add_listener(client.wmBase, &WmBaseListener, nullptr);
    client.surface = wl_compositor_create_surface(client.compositor);
    client.xdgSurface = xdg_wm_base_get_xdg_surface(client.wmBase, client.surface);
    xdg_surface_add_listener(client.xdgSurface, &XdgSurfaceListener, &client);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(client.xdgSurface);
    xdg_toplevel_add_listener(toplevel, &ToplevelListener, &client);
    xdg_toplevel_set_title(toplevel, "wayland_floor");
    xdg_toplevel_set_fullscreen(toplevel, nullptr);
    // This commit carries no buffer on purpose: xdg-shell answers it with the first configure, and
    // a buffer attached before that is a protocol error.
    wl_surface_commit(client.surface);
    while (!client.configured && wl_display_dispatch(display) >= 0) {
    }
    if (client.outputWidth <= 0 || client.outputHeight <= 0) {
        std::fprintf(stderr, "lumiblend_wayland_floor: the compositor gave no full-screen size\n");
        return 1;
    }
    client.width = viewport ? 640 : client.outputWidth;
    client.height = viewport ? 480 : client.outputHeight;
    if (!MakeBuffers(client)) {
        std::fprintf(stderr, "lumiblend_wayland_floor: cannot make the buffers: %s\n", std::strerror(errno));
        return 1;
    }
    if (viewport) {
        wp_viewport* scaled = wp_viewporter_get_viewport(client.viewporter, client.surface);
        // The destination is pending state too and takes effect with the commit in Show, so it is
        // set before the first picture.
        wp_viewport_set_destination(scaled, client.outputWidth, client.outputHeight);
    }
    // The first picture is not counted in frames. In fill mode it asks for no callback, and the
    // loop then only handles events until the end.
    Show(client, 160, !fill);
    std::uint8_t level = 0;
    while (!ended) {
        // Requests are only queued until flushed; sleeping in poll first could wait for an answer
        // to a commit never sent. EAGAIN means the socket is full, so the rest goes later.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            break;
        }
        pollfd connection{wl_display_get_fd(display), POLLIN, 0};
        if (poll(&connection, 1, -1) < 0) {
            continue; // a signal: the loop looks at `ended`
        }
        if (wl_display_dispatch(display) < 0) {
            break;
        }
        if (!fill && client.frameDone) {
            // The clock starts at the first callback, which leaves start-up out of the
            // measurement.
            if (client.frames == 0) {
                clock_gettime(CLOCK_MONOTONIC, &client.first);
            }
            // The level wraps from 255 to 0. It advances even when no buffer is free, but only
            // committed frames are counted.
            if (Show(client, ++level, true)) {
                ++client.frames;
            }
        }
    }
    // Without a counted frame, as in fill mode, the start time was never used, so zero seconds are
    // printed.
    std::fprintf(stderr, "frames %ld seconds %.3f\n", client.frames,
                 client.frames > 0 ? SecondsSince(client.first) : 0.0);
    wl_display_disconnect(display);
    return 0;
}
