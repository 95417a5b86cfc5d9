// The memory traffic that the blend and the frame cannot avoid, timed as floors for them: the
// cheapest work that still reads and writes every byte they read and write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One 640x480 picture of 16-bit pixels.
inline constexpr std::size_t PictureBytes = 640 * 480 * 2;
inline constexpr std::size_t PictureWords = PictureBytes / 8;

// Adds the source picture into the destination: the blend's two reads and one write per word.
// The pointers are promised apart, in a function of its own where the promise holds, so that
// the loop is vectorised: a word at a time it would wait on its own instructions rather than
// on memory, and flatter every ratio measured against it.
void AddWords(std::uint64_t* __restrict destination, const std::uint64_t* __restrict source);

// A frame's traffic: a page filled, picture 1 copied onto it, picture 2 added in. The flip
// hands the frame the other page each time, so the floor takes its two pages in turn too.
class FrameFloor {
public:
    FrameFloor();
    void Run();

private:
    std::vector<std::uint64_t> pages_[2];
    std::vector<std::uint64_t> picture1_;
    std::vector<std::uint64_t> picture2_;
    int next_ = 0;
};

// Pictures of random pixels, the same on every run, so no step finds an easy case.
std::vector<std::uint64_t> RandomPicture(unsigned seed);
