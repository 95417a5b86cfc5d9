// The row function of each path. Each SIMD path lives in its own file, compiled for its own
// instruction set, and is called only once the processor has been found to offer it.
#pragma once

#include <cstddef>
#include <cstdint>

void BlendRowPlain(void* destination, const void* source, std::size_t count, int weight,
                   std::uint32_t channelMask);

#ifdef LUMIBLEND_BLEND_X86_64
void BlendRowSse2(void* destination, const void* source, std::size_t count, int weight,
                  std::uint32_t channelMask);
void BlendRowAvx2(void* destination, const void* source, std::size_t count, int weight,
                  std::uint32_t channelMask);
void BlendRowAvx512(void* destination, const void* source, std::size_t count, int weight,
                    std::uint32_t channelMask);
#endif

#ifdef LUMIBLEND_BLEND_SIMD128
void BlendRowSimd128(void* destination, const void* source, std::size_t count, int weight,
                     std::uint32_t channelMask);
#endif
