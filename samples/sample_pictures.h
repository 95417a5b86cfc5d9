// The two sample pictures, drawn from fixed seeds: the same pixels on every run.
#pragma once

#include <vector>

namespace samples {

inline constexpr int Width = 640;
inline constexpr int Height = 480;

// Linear light, 0..1 and a little beyond for highlights.
struct Colour {
    double r, g, b;
};

// Rows top first.
using Image = std::vector<Colour>;

Image MountainLake(); // bmp1.bmp: a mountain lake at sunset
Image RingedPlanet(); // bmp2.bmp: a ringed planet before a nebula

} // namespace samples
