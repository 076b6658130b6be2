// The page's memcmp: a vector loop, where the C library's compares a word at a time. Finding a
// frame's changed rows compares whole rows of two frames each present.
#include <wasm_simd128.h>

#include <cstddef>

namespace {

constexpr std::size_t WEB_VECTOR_BYTES = 16;
constexpr std::size_t WEB_UNROLLED_BYTES = 4 * WEB_VECTOR_BYTES;

// Whether the 16 bytes at a and b differ anywhere.
bool WebDiffer(const unsigned char* a, const unsigned char* b) {
    return wasm_v128_any_true(wasm_v128_xor(wasm_v128_load(a), wasm_v128_load(b)));
}

}  // namespace

// Every memcmp of the web build lands here, and so does bcmp, which the compiler calls where
// only equality matters. Built without builtins (see CMakeLists.txt), so that its loops are never
// turned back into a call to itself.
extern "C" int memcmp(const void* a, const void* b, std::size_t bytes) {
    const auto* left = static_cast<const unsigned char*>(a);
    const auto* right = static_cast<const unsigned char*>(b);
    std::size_t i = 0;
    // Skips equal blocks; the first block that differs is then found 16 bytes at a time, and
    // its first differing byte gives the order.
    for (; i + WEB_UNROLLED_BYTES <= bytes; i += WEB_UNROLLED_BYTES) {
        const v128_t x = wasm_v128_xor(wasm_v128_load(left + i), wasm_v128_load(right + i));
        const v128_t y = wasm_v128_xor(wasm_v128_load(left + i + WEB_VECTOR_BYTES),
                                       wasm_v128_load(right + i + WEB_VECTOR_BYTES));
        const v128_t z = wasm_v128_xor(wasm_v128_load(left + i + 2 * WEB_VECTOR_BYTES),
                                       wasm_v128_load(right + i + 2 * WEB_VECTOR_BYTES));
        const v128_t w = wasm_v128_xor(wasm_v128_load(left + i + 3 * WEB_VECTOR_BYTES),
                                       wasm_v128_load(right + i + 3 * WEB_VECTOR_BYTES));
        if (wasm_v128_any_true(wasm_v128_or(wasm_v128_or(x, y), wasm_v128_or(z, w)))) {
            break;
        }
    }
    for (; i + WEB_VECTOR_BYTES <= bytes && !WebDiffer(left + i, right + i);
         i += WEB_VECTOR_BYTES) {
    }
    for (; i < bytes; ++i) {
        if (left[i] != right[i]) {
            return left[i] - right[i];
        }
    }
    return 0;
}

extern "C" int bcmp(const void* a, const void* b, std::size_t bytes) {
    return memcmp(a, b, bytes);
}
