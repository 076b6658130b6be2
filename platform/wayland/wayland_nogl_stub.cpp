// A stand-in Vulkan library for SDL 2.26's Wayland driver, which makes an EGL surface for
// every window that is not a Vulkan window: loaded in the real loader's place, it names the
// two surface extensions SDL checks for and nothing else, so that the window comes without
// GL and without the GPU drivers the real loader would load. Nothing ever makes an instance.
#include <cstdint>
#include <cstring>

namespace {

// The Vulkan ABI's values and layout for the one call answered here.
using Result = std::int32_t;
constexpr Result SUCCESS = 0;
constexpr Result INCOMPLETE = 5;
constexpr Result LAYER_NOT_PRESENT = -6;
constexpr std::size_t NAME_SIZE = 256;

struct ExtensionProperties {
    char name[NAME_SIZE];
    std::uint32_t spec_version;
};

constexpr const char* NAMES[] = {"VK_KHR_surface", "VK_KHR_wayland_surface"};
constexpr std::uint32_t COUNT = sizeof NAMES / sizeof NAMES[0];

Result EnumerateInstanceExtensionProperties(const char* layer, std::uint32_t* count,
                                            ExtensionProperties* properties) {
    if (layer != nullptr) {
        *count = 0;
        return LAYER_NOT_PRESENT;
    }
    if (properties == nullptr) {
        *count = COUNT;
        return SUCCESS;
    }
    const std::uint32_t written = *count < COUNT ? *count : COUNT;
    for (std::uint32_t i = 0; i < written; ++i) {
        std::memset(&properties[i], 0, sizeof properties[i]);
        std::strncpy(properties[i].name, NAMES[i], NAME_SIZE - 1);
        properties[i].spec_version = 1;
    }
    *count = written;
    return written < COUNT ? INCOMPLETE : SUCCESS;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* vkGetInstanceProcAddr(void* instance,
                                                                              const char* name) {
    if (instance == nullptr && std::strcmp(name, "vkEnumerateInstanceExtensionProperties") == 0) {
        return reinterpret_cast<void*>(&EnumerateInstanceExtensionProperties);
    }
    return nullptr;
}
