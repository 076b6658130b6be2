// The page's memcpy: a vector loop for the row-sized blocks a frame is copied in, where the
// browser's own block copy (memory.copy) is many times slower; large blocks still go to it.
#include <wasm_simd128.h>

#include <cstddef>

namespace {

constexpr std::size_t WEB_VECTOR_BYTES = 16;
constexpr std::size_t WEB_UNROLLED_BYTES = 4 * WEB_VECTOR_BYTES;
// From this size on the engine's block copy is as fast as the loop or faster.
constexpr std::size_t WEB_BULK_COPY_BYTES = 64 * 1024;

}  // namespace

// Every memcpy of the web build lands here: the program's TUs are compiled to call it rather
// than to emit memory.copy (see the top CMakeLists.txt), and this file is built without
// builtins, so that its loops are never turned back into a call to itself.
extern "C" void* memcpy(void* __restrict to, const void* __restrict from, std::size_t bytes) {
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    if (bytes >= WEB_BULK_COPY_BYTES) {
        __builtin_memcpy(out, in, bytes);  // memory.copy: bulk memory is on
        return to;
    }
    std::size_t i = 0;
    for (; i + WEB_UNROLLED_BYTES <= bytes; i += WEB_UNROLLED_BYTES) {
        const v128_t a = wasm_v128_load(in + i);
        const v128_t b = wasm_v128_load(in + i + WEB_VECTOR_BYTES);
        const v128_t c = wasm_v128_load(in + i + 2 * WEB_VECTOR_BYTES);
        const v128_t d = wasm_v128_load(in + i + 3 * WEB_VECTOR_BYTES);
        wasm_v128_store(out + i, a);
        wasm_v128_store(out + i + WEB_VECTOR_BYTES, b);
        wasm_v128_store(out + i + 2 * WEB_VECTOR_BYTES, c);
        wasm_v128_store(out + i + 3 * WEB_VECTOR_BYTES, d);
    }
    for (; i + WEB_VECTOR_BYTES <= bytes; i += WEB_VECTOR_BYTES) {
        wasm_v128_store(out + i, wasm_v128_load(in + i));
    }
    for (; i < bytes; ++i) {
        out[i] = in[i];
    }
    return to;
}
