// A Wayland compositor for the tests that offers a seat and wl_compositor but no wl_shm (a
// protocol violation): what a client sees of its globals, nothing more. Runs until killed.
//
//   e2e_no_shm SOCKET    (in $XDG_RUNTIME_DIR)
#include <cstdint>
#include <cstdio>

#include <wayland-server.h>

namespace {

// A client that binds a global gets a resource with no requests answered: none are expected.
void Bind(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    const auto* interface = static_cast<const wl_interface*>(data);
    if (wl_resource_create(client, interface, static_cast<int>(version), id) == nullptr) {
        wl_client_post_no_memory(client);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: e2e_no_shm SOCKET\n");
        return 2;
    }
    wl_display* display = wl_display_create();
    if (display == nullptr || wl_display_add_socket(display, argv[1]) != 0) {
        std::fprintf(stderr, "e2e_no_shm: cannot listen on %s\n", argv[1]);
        return 1;
    }
    wl_global_create(display, &wl_seat_interface, 1, const_cast<wl_interface*>(&wl_seat_interface),
                     Bind);
    wl_global_create(display, &wl_compositor_interface, 1,
                     const_cast<wl_interface*>(&wl_compositor_interface), Bind);
    wl_display_run(display);
    wl_display_destroy(display);
    return 0;
}
