/*
 * Makes repeatable random pictures and performs the bare memory traffic that blends and frames are
 * timed against, each Run overwriting its page before adding to it, so no sum builds up between
 * runs.
 */
#include "bench/memory_floor.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

void AddWords(std::uint64_t* __restrict destination, const std::uint64_t* __restrict source)
{
    // Sums may wrap or carry between pixels; only the traffic matters.
    for (std::size_t i = 0; i < PictureWords; ++i)
        destination[i] += source[i];
}

std::vector<std::uint64_t> RandomPicture(unsigned seed)
{
    std::mt19937_64 random(seed);
    std::vector<std::uint64_t> picture(PictureWords);
    for (auto& word : picture)
        word = random();
    return picture;
}

FrameFloor::FrameFloor()
    : pages_{RandomPicture(1), RandomPicture(2)}, picture1_(RandomPicture(3)), picture2_(RandomPicture(4))
{}

void FrameFloor::Run()
{
    std::uint64_t* page = pages_[next_].data();
    // Flips between 0 and 1, so the next call takes the other page.
    next_ ^= 1;
    std::memset(page, 0, PictureBytes);
    // Without the barriers the compiler would drop the fill, which the copy overwrites.
    benchmark::ClobberMemory();
    std::memcpy(page, picture1_.data(), PictureBytes);
    benchmark::ClobberMemory();
    AddWords(page, picture2_.data());
    benchmark::ClobberMemory();
}
