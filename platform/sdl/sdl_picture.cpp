// PIC_Decode on Linux: SDL2_image (Debian's, on libpng, libjpeg-turbo, libtiff and libwebp) for
// the pixels, with a cap on what it may allocate, and libexif for a JPEG's orientation.
#include <SDL.h>
#include <SDL_image.h>
#include <libexif/exif-data.h>

#include <cstdint>
#include <string>

#include "platform/desktop/picture.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/library.h"

namespace {

// SDL2_image (and the codecs behind it) and libexif are opened on the first picture, not
// linked: a run on image.raw maps none of them.
constexpr const char* IMAGE_LIBRARY = "libSDL2_image-2.0.so.0";
constexpr const char* EXIF_LIBRARY = "libexif.so.12";

struct Calls {
    decltype(&IMG_LoadTyped_RW) load = nullptr;
    decltype(&exif_data_new_from_data) exif_new = nullptr;
    decltype(&exif_content_get_entry) exif_entry = nullptr;
    decltype(&exif_data_get_byte_order) exif_order = nullptr;
    decltype(&exif_get_short) exif_short = nullptr;
    decltype(&exif_data_unref) exif_unref = nullptr;
};
Calls calls;

// The libraries' calls, opened for good on the first use; false with *why when the decoder
// cannot be had. Without libexif every picture counts as upright.
bool Load(std::string* why) {
    static bool tried = false;
    static std::string failure;
    if (!tried) {
        tried = true;
        if (!LIBRARY_Open(IMAGE_LIBRARY, {{"IMG_LoadTyped_RW", &calls.load}}, &failure)) {
            failure = "no decoder: " + failure;
        }
        std::string no_exif;
        LIBRARY_Open(EXIF_LIBRARY,
                     {{"exif_data_new_from_data", &calls.exif_new},
                      {"exif_content_get_entry", &calls.exif_entry},
                      {"exif_data_get_byte_order", &calls.exif_order},
                      {"exif_get_short", &calls.exif_short},
                      {"exif_data_unref", &calls.exif_unref}},
                     &no_exif);
    }
    *why = failure;
    return calls.load != nullptr;
}

// The largest block the decoder may ask for while it decodes.
constexpr std::size_t MAX_BLOCK = static_cast<std::size_t>(PIC_MAX_PIXEL_BYTES);

// SDL's own allocator, wrapped while a picture decodes so that no block larger than a picture's
// pixels may take is made. SDL2_image reads each format's header and asks SDL for the
// picture's surface before it decodes anything (libjpeg's own buffers for a progressive JPEG
// come after that): a picture that claims too many pixels is refused there, unallocated.
struct Allocator {
    SDL_malloc_func malloc_func = nullptr;
    SDL_calloc_func calloc_func = nullptr;
    SDL_realloc_func realloc_func = nullptr;
    SDL_free_func free_func = nullptr;
    std::size_t refused = 0;
};
Allocator sdl;

void* CappedMalloc(std::size_t size) {
    if (size > MAX_BLOCK) {
        sdl.refused = size;
        return nullptr;
    }
    return sdl.malloc_func(size);
}

void* CappedCalloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > MAX_BLOCK / size) {
        sdl.refused = count * size;
        return nullptr;
    }
    return sdl.calloc_func(count, size);
}

void* CappedRealloc(void* block, std::size_t size) {
    if (size > MAX_BLOCK) {
        sdl.refused = size;
        return nullptr;
    }
    return sdl.realloc_func(block, size);
}

// The wrappers hand every call to SDL's own functions, so that blocks made before or after
// are freed alike.
void CapAllocations(bool capped) {
    if (capped) {
        SDL_GetMemoryFunctions(&sdl.malloc_func, &sdl.calloc_func, &sdl.realloc_func,
                               &sdl.free_func);
        sdl.refused = 0;
        SDL_SetMemoryFunctions(CappedMalloc, CappedCalloc, CappedRealloc, sdl.free_func);
    } else {
        SDL_SetMemoryFunctions(sdl.malloc_func, sdl.calloc_func, sdl.realloc_func, sdl.free_func);
    }
}

bool IsJpeg(const std::uint8_t* bytes, std::size_t size) {
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// A JPEG's EXIF orientation, 1 when it has none.
int Orientation(const std::uint8_t* bytes, std::size_t size) {
    if (!IsJpeg(bytes, size) || calls.exif_new == nullptr) {
        return 1;
    }
    ExifData* exif = calls.exif_new(bytes, static_cast<unsigned int>(size));
    if (exif == nullptr) {
        return 1;
    }
    int orientation = 1;
    // The orientation is a tag of the first image's directory.
    ExifEntry* entry = calls.exif_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry != nullptr && entry->format == EXIF_FORMAT_SHORT && entry->components == 1) {
        orientation = calls.exif_short(entry->data, calls.exif_order(exif));
    }
    calls.exif_unref(exif);
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

// The last line a library wrote, without its own name ("libpng error: ").
std::string LastLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    text.erase(0, text.find_last_of('\n') + 1);
    const std::size_t colon = text.find(": ");
    return colon != std::string::npos && colon < 16 ? text.substr(colon + 2) : text;
}

bool HasAlpha(const SDL_Surface* surface) {
    return SDL_ISPIXELFORMAT_ALPHA(surface->format->format) ||
           SDL_HasColorKey(const_cast<SDL_Surface*>(surface)) ||
           surface->format->palette != nullptr;
}

}  // namespace

bool PIC_Decode(const std::uint8_t* bytes, std::size_t size, const std::string& type,
                PIC_Image* image, std::string* reason) {
    if (!Load(reason)) {
        return false;
    }
    SDL_RWops* source = SDL_RWFromConstMem(bytes, static_cast<int>(size));
    if (source == nullptr) {
        *reason = SDL_GetError();
        return false;
    }
    // libpng writes its own reason for a broken file on standard error; it is held, and said
    // after SDL2_image's.
    const bool held = DESCRIPTORS_HoldStderr();
    CapAllocations(true);
    SDL_Surface* decoded = calls.load(source, 1, type.empty() ? nullptr : type.c_str());
    const std::size_t refused = sdl.refused;
    CapAllocations(false);
    const std::string detail = held ? LastLine(DESCRIPTORS_ReleaseStderr()) : std::string();
    if (decoded == nullptr) {
        *reason = refused != 0 ? PIC_TooLarge(refused) : std::string(SDL_GetError());
        while (!reason->empty() && reason->back() == '.') {
            reason->pop_back();
        }
        if (refused == 0 && !detail.empty()) {
            *reason += " (" + detail + ")";
        }
        return false;
    }
    const Uint32 wanted = HasAlpha(decoded) ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24;
    SDL_Surface* surface = decoded;
    if (decoded->format->format != wanted) {
        surface = SDL_ConvertSurfaceFormat(decoded, wanted, 0);
        SDL_FreeSurface(decoded);
        if (surface == nullptr) {
            *reason = SDL_GetError();
            return false;
        }
    }
    image->pixels = static_cast<const std::uint8_t*>(surface->pixels);
    image->width = surface->w;
    image->height = surface->h;
    image->stride = surface->pitch;
    image->channels = wanted == SDL_PIXELFORMAT_RGBA32 ? 4 : 3;
    image->orientation = Orientation(bytes, size);
    image->handle = surface;
    return true;
}

void PIC_Release(PIC_Image* image) {
    SDL_FreeSurface(static_cast<SDL_Surface*>(image->handle));
    *image = PIC_Image{};
}
