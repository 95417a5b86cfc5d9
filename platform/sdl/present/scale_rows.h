// The row functions of each path. Each SIMD path lives in its own file, compiled for its own instruction set, and is called
// only once the processor has been found to offer it.
#pragma once

#include "platform/sdl/present/scale_paths.h"

#include <cstdint>

void ScaleAcrossPlain(std::uint32_t* out, const std::uint32_t* wide, const std::int32_t* first,
                      const std::int32_t* second, const std::uint32_t* weight, int count);
void BlendDownPlain(std::uint32_t* out, const std::uint32_t* upper, const std::uint32_t* lower,
                    std::uint32_t weight, int count);

// The even blend's weight, in each byte: every byte of two pixels is then their rounded-up
// average, as one vector instruction gives it.
constexpr std::uint32_t EvenWeight = 128 * 0x01010101u;

// One pixel as the vector widening computes it, and the expanding and picking a pixel at a time,
// for the pixels that fill no vector.
std::uint32_t WidenPixelInLanes(std::uint16_t pixel, const PixelWidening& widening);
std::uint32_t AverageBytes(std::uint32_t a, std::uint32_t b);
void ExpandRowPlain(std::uint32_t* expanded, const std::uint16_t* source, int width,
                    const PixelWidening& widening);
void PickRowPlain(std::uint32_t* out, const std::uint32_t* from, const std::int32_t* index, int count);
PickPlan MakePickPlan(std::vector<std::int32_t> index);

#ifdef LUMIBLEND_PRESENT_X86_64
void ScaleAcrossSse2(std::uint32_t* out, const std::uint32_t* wide, const std::int32_t* first,
                     const std::int32_t* second, const std::uint32_t* weight, int count);
void BlendDownSse2(std::uint32_t* out, const std::uint32_t* upper, const std::uint32_t* lower,
                   std::uint32_t weight, int count);
void ScaleAcrossAvx2(std::uint32_t* out, const std::uint32_t* wide, const std::int32_t* first,
                     const std::int32_t* second, const std::uint32_t* weight, int count);
void BlendDownAvx2(std::uint32_t* out, const std::uint32_t* upper, const std::uint32_t* lower,
                   std::uint32_t weight, int count);
void ExpandRowAvx2(std::uint32_t* expanded, std::uint32_t* wide, const std::uint16_t* source, int width,
                   const PixelWidening& widening);
void PickRowAvx2(std::uint32_t* out, const std::uint32_t* from, const PickPlan& plan, int count);
void ScaleAcrossAvx512(std::uint32_t* out, const std::uint32_t* wide, const std::int32_t* first,
                       const std::int32_t* second, const std::uint32_t* weight, int count);
void BlendDownAvx512(std::uint32_t* out, const std::uint32_t* upper, const std::uint32_t* lower,
                     std::uint32_t weight, int count);
void ExpandRowAvx512(std::uint32_t* expanded, std::uint32_t* wide, const std::uint16_t* source, int width,
                     const PixelWidening& widening);
void PickRowAvx512(std::uint32_t* out, const std::uint32_t* from, const PickPlan& plan, int count);
#endif
