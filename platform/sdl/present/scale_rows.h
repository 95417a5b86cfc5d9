// The row functions of each path. Each SIMD path lives in its own file, compiled for its own instruction set, and is called
// only once the processor has been found to offer it.
#pragma once

#include <cstdint>

void ScaleAcrossPlain(std::uint32_t* out, const std::uint32_t* wide, const std::int32_t* first,
                      const std::int32_t* second, const std::uint32_t* weight, int count);
void BlendDownPlain(std::uint32_t* out, const std::uint32_t* upper, const std::uint32_t* lower,
                    std::uint32_t weight, int count);

#ifdef LUMIBLEND_PRESENT_X86_64
void ScaleAcrossSse2(std::uint32_t* out, const std::uint32_t* wide, const std::int32_t* first,
                     const std::int32_t* second, const std::uint32_t* weight, int count);
void BlendDownSse2(std::uint32_t* out, const std::uint32_t* upper, const std::uint32_t* lower,
                   std::uint32_t weight, int count);
void ScaleAcrossAvx2(std::uint32_t* out, const std::uint32_t* wide, const std::int32_t* first,
                     const std::int32_t* second, const std::uint32_t* weight, int count);
void BlendDownAvx2(std::uint32_t* out, const std::uint32_t* upper, const std::uint32_t* lower,
                   std::uint32_t weight, int count);
void ScaleAcrossAvx512(std::uint32_t* out, const std::uint32_t* wide, const std::int32_t* first,
                       const std::int32_t* second, const std::uint32_t* weight, int count);
void BlendDownAvx512(std::uint32_t* out, const std::uint32_t* upper, const std::uint32_t* lower,
                     std::uint32_t weight, int count);
#endif
