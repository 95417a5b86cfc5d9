// The WebAssembly SIMD128 path: eight pixels per vector. A browser cannot offer it or not at
// run time, since a module that uses it does not load where it is missing, so the web build
// carries it or not by choice (LUMIBLEND_WEB_SIMD128).
#include "render/blend/blend_lanes.h"
#include "render/blend/blend_rows.h"

#include <wasm_simd128.h>

namespace {

struct Simd128Lanes {
    using Vector = v128_t;
    static constexpr std::size_t Pixels = 8;
    static constexpr bool MasksPixels = false;
    static constexpr bool MultipliesBytePairs = false;

    static Vector Load(const unsigned char* at) { return wasm_v128_load(at); }
    static void Store(unsigned char* at, Vector v) { wasm_v128_store(at, v); }
    static Vector Splat(std::uint16_t value) { return wasm_i16x8_splat(static_cast<std::int16_t>(value)); }
    static Vector And(Vector a, Vector b) { return wasm_v128_and(a, b); }
    static Vector Add(Vector a, Vector b) { return wasm_i16x8_add(a, b); }
    static Vector Sub(Vector a, Vector b) { return wasm_i16x8_sub(a, b); }
    static Vector MulLow(Vector a, Vector b) { return wasm_i16x8_mul(a, b); }
    // No 16-bit multiply-high: the full products, and their high halves gathered back.
    static Vector MulHighSigned(Vector a, Vector b)
    {
        const Vector low = wasm_i32x4_extmul_low_i16x8(a, b);
        const Vector high = wasm_i32x4_extmul_high_i16x8(a, b);
        return wasm_i16x8_shuffle(low, high, 1, 3, 5, 7, 9, 11, 13, 15);
    }
    template <int Bits>
    static Vector ShiftLeft(Vector v)
    {
        return wasm_i16x8_shl(v, Bits);
    }
    template <int Bits>
    static Vector ShiftRight(Vector v)
    {
        return wasm_u16x8_shr(v, Bits);
    }
    template <int Bits>
    static Vector ShiftRightSigned(Vector v)
    {
        return wasm_i16x8_shr(v, Bits);
    }
};

} // namespace

void BlendRowSimd128(void* destination, const void* source, std::size_t count, int weight,
                     std::uint32_t channelMask)
{
    BlendRowWith<Simd128Lanes>(destination, source, count, weight, channelMask);
}
