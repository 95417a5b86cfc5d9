// Both pictures are painted per pixel from value noise, gradients and a little geometry.
#include "samples/sample_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace samples {
namespace {
Colour operator+(Colour a, Colour b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Colour operator*(Colour a, double k)
{
    return {a.r * k, a.g * k, a.b * k};
}
Colour Mix(Colour a, Colour b, double t)
{
    return a * (1 - t) + b * t;
}

double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}
double SmoothStep(double edge0, double edge1, double x)
{
    const double t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

// Integer hash to [0, 1): the noise below depends on nothing but its arguments.
double Hash(int x, int y, int seed)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / 16777216.0;
}

double ValueNoise(double x, double y, int seed)
{
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = Hash(x0, y0, seed) * (1 - sx) + Hash(x0 + 1, y0, seed) * sx;
    const double bottom = Hash(x0, y0 + 1, seed) * (1 - sx) + Hash(x0 + 1, y0 + 1, seed) * sx;
    return top * (1 - sy) + bottom * sy;
}

// Fractal noise: octaves of value noise, each twice as fine and half as strong.
double Fractal(double x, double y, int octaves, int seed)
{
    double sum = 0, amplitude = 0.5, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += ValueNoise(x, y, seed + i * 101) * amplitude;
        total += amplitude;
        x *= 2.03;
        y *= 2.03;
        amplitude *= 0.5;
    }
    return sum / total;
}

// The height of a mountain ridge at column x, as a fraction of the picture's height from the top.
double Ridge(double x, double base, double roughness, int seed)
{
    const double broad = Fractal(x / 180.0, 0.5, 3, seed);
    const double sharp = std::abs(Fractal(x / 40.0, 1.5, 4, seed + 7) - 0.5);
    return base - broad * 0.22 - sharp * roughness;
}

} // namespace

Image MountainLake()
{
    Image image(Width * Height);
    const double horizon = 0.66;
    const double sunX = 0.62 * Width, sunY = 0.49 * Height, sunRadius = 34;
    const Colour zenith{0.05, 0.07, 0.25}, midSky{0.55, 0.30, 0.45}, glow{1.0, 0.62, 0.25};
    const Colour sunCore{1.0, 0.95, 0.78};
    const Colour ranges[] = {{0.42, 0.24, 0.38}, {0.26, 0.14, 0.27}, {0.11, 0.07, 0.14}};

    auto sky = [&](double x, double y) {
        const double t = y / (horizon * Height);
        Colour c = t < 0.55 ? Mix(zenith, midSky, SmoothStep(0, 0.55, t))
                            : Mix(midSky, glow, SmoothStep(0.55, 1.0, t));
        const double d = std::hypot(x - sunX, (y - sunY) * 1.1);
        c = c + glow * (0.55 * std::exp(-d / 90.0)) + sunCore * (0.35 * std::exp(-d / 25.0));
        if (d < sunRadius)
            c = Mix(c, sunCore, SmoothStep(sunRadius, sunRadius - 2.5, d));
        // Thin streaks of cloud lit from below.
        const double cloud = Fractal(x / 160.0, y / 18.0, 5, 11);
        const double band =
            SmoothStep(0.55, 0.75, cloud) * SmoothStep(0.15, 0.35, t) * (1 - SmoothStep(0.8, 1.0, t));
        c = Mix(c, Mix(Colour{0.85, 0.45, 0.40}, Colour{1.0, 0.75, 0.45}, t), band * 0.7);
        // A few stars where the sky is still dark.
        if (Hash(static_cast<int>(x), static_cast<int>(y), 5) > 0.9975)
            c = c + Colour{0.7, 0.7, 0.8} * (1 - SmoothStep(0.0, 0.35, t));
        return c;
    };
    // The range a point of the land belongs to: the nearest one, then the farthest, then the middle.
    auto land = [&](double x, double y) -> const Colour* {
        double top[3];
        for (int i = 0; i < 3; ++i)
            top[i] = Ridge(x, horizon - 0.02 * (2 - i), 0.05 + 0.04 * i, 30 + i * 17) * Height;
        for (const int i : {2, 0, 1}) {
            if (y >= top[i])
                return &ranges[i];
        }
        return nullptr;
    };

    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            Colour c;
            if (y < horizon * Height) {
                const Colour* range = land(x, y);
                if (range) {
                    // Haze grows with distance; a rim of sunset light on the far ridges.
                    const double texture = Fractal(x / 12.0, y / 12.0, 3, 70) * 0.08;
                    c = *range + Colour{texture, texture * 0.8, texture};
                } else {
                    c = sky(x, y);
                }
            } else {
                // The lake mirrors the scene above, broken by ripples, darker towards the shore.
                const double depth = (y - horizon * Height) / ((1 - horizon) * Height);
                const double ripple =
                    std::sin(y * 0.9 + Fractal(x / 30.0, y / 6.0, 3, 90) * 9.0) * (2 + depth * 10);
                const double mirrorY = 2 * horizon * Height - y + ripple * 0.6;
                const double mirrorX = x + ripple;
                const Colour* range = land(mirrorX, mirrorY);
                Colour reflected = range ? *range : sky(mirrorX, std::max(0.0, mirrorY));
                c = reflected * (0.78 - 0.35 * depth) + Colour{0.02, 0.04, 0.08} * depth;
                // Glitter on the path of the sun.
                const double path = std::exp(-std::abs(x - sunX) / (18 + depth * 60));
                if (Hash(x, y, 9) > 1.0 - 0.12 * path)
                    c = c + Colour{0.6, 0.45, 0.25} * path;
            }
            image[y * Width + x] = c;
        }
    }
    // Reeds along the near shore, each blade a thin dark curve.
    for (int blade = 0; blade < 220; ++blade) {
        const double baseX = Hash(blade, 1, 40) * Width;
        const double length = 30 + Hash(blade, 2, 40) * 70;
        const double lean = (Hash(blade, 3, 40) - 0.5) * 0.8;
        for (double t = 0; t < 1; t += 0.004) {
            const int px = static_cast<int>(baseX + lean * length * t * t);
            const int py = static_cast<int>(Height - 1 - length * t);
            if (px < 0 || px >= Width || py < 0)
                continue;
            image[py * Width + px] = Mix(image[py * Width + px], Colour{0.03, 0.03, 0.05}, 0.85);
        }
    }
    return image;
}

Image RingedPlanet()
{
    Image image(Width * Height);
    const double cx = 0.36 * Width, cy = 0.56 * Height, radius = 118;
    const double tilt = 0.28; // the rings' ellipse: height / width
    const double lightX = 0.7, lightY = -0.55, lightZ = 0.45;

    auto ringDensity = [&](double r) {
        if (r < 1.35 || r > 2.25)
            return 0.0;
        const double bands = 0.55 + 0.45 * std::sin(r * 38.0) * std::sin(r * 11.0 + 1.0);
        const double gap = 1 - SmoothStep(0.0, 0.02, 0.03 - std::abs(r - 1.86));
        return Clamp01(bands) * gap * SmoothStep(1.35, 1.42, r) * (1 - SmoothStep(2.15, 2.25, r));
    };

    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            // The nebula: two colour layers of fractal noise over deep space.
            const double n1 = Fractal(x / 210.0, y / 210.0, 6, 200);
            const double n2 = Fractal(x / 90.0 + 3, y / 90.0, 5, 300);
            const double veil = SmoothStep(0.45, 0.8, n1);
            Colour c = Colour{0.01, 0.01, 0.03};
            c = c + Colour{0.05, 0.35, 0.45} * (veil * 0.9);
            c = c + Colour{0.55, 0.10, 0.40} * (SmoothStep(0.5, 0.85, n2) * (0.4 + veil * 0.6));
            c = c + Colour{0.9, 0.6, 0.3} * (0.25 * std::pow(SmoothStep(0.62, 0.9, n1 * n2 * 1.7), 2));
            // Stars of several sizes; the brightest with a soft halo.
            const double s = Hash(x, y, 400);
            if (s > 0.997)
                c = c + Colour{0.8, 0.85, 1.0} * ((s - 0.997) / 0.003);
            image[y * Width + x] = c;
        }
    }
    for (int star = 0; star < 40; ++star) {
        const double sx = Hash(star, 1, 500) * Width, sy = Hash(star, 2, 500) * Height;
        const double size = 1.5 + Hash(star, 3, 500) * 3.5;
        const int reach = 32;
        for (int y = std::max(0, static_cast<int>(sy) - reach);
             y < std::min(Height, static_cast<int>(sy) + reach); ++y)
            for (int x = std::max(0, static_cast<int>(sx) - reach);
                 x < std::min(Width, static_cast<int>(sx) + reach); ++x) {
                const double d = std::hypot(x - sx, y - sy);
                // Halo and diffraction spikes fade to nothing well inside the square drawn.
                const double fade = 1 - SmoothStep(reach * 0.5, reach * 0.95, d);
                const double spikes = std::exp(-std::abs(x - sx) * 1.5) + std::exp(-std::abs(y - sy) * 1.5);
                const double glow = std::exp(-d / size) * 0.8 + spikes * 0.15 * std::exp(-d / 6);
                image[y * Width + x] = image[y * Width + x] + Colour{0.9, 0.9, 1.0} * (glow * fade);
            }
    }

    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            Colour& c = image[y * Width + x];
            const double dx = (x - cx) / radius, dy = (y - cy) / radius;
            const double ringR = std::hypot(dx, dy / tilt);
            const bool ringInFront = dy > 0; // the near half of the rings crosses the planet's face
            const double ring = ringDensity(ringR);
            const Colour ringColour =
                Mix(Colour{0.75, 0.62, 0.45}, Colour{0.95, 0.88, 0.72}, Fractal(ringR * 30, 0.5, 2, 600)) *
                (0.35 + 0.65 * Clamp01(0.5 + dx * 0.5));
            const double d2 = dx * dx + dy * dy;
            if (!ringInFront)
                c = Mix(c, ringColour, ring * 0.85);
            if (d2 < 1) {
                const double dz = std::sqrt(1 - d2);
                const double light = Clamp01(dx * lightX + dy * lightY + dz * lightZ);
                // Cloud belts bent by the sphere, with storms drawn by noise.
                const double latitude = dy;
                const double belts =
                    0.5 + 0.5 * std::sin(latitude * 17 + Fractal(dx * 3, latitude * 9, 4, 700) * 3);
                Colour surface = Mix(Colour{0.55, 0.38, 0.25}, Colour{0.92, 0.80, 0.62}, belts);
                surface = Mix(surface, Colour{0.85, 0.45, 0.30},
                              SmoothStep(0.7, 0.85, Fractal(dx * 5 + 2, dy * 5, 4, 800)) * 0.6);
                // The rings' shadow falls across the lit face.
                const double shadowR = std::hypot(dx, (dy - 0.12) / tilt);
                const double shadow = ringDensity(shadowR) * 0.6 * (dy < 0.12 ? 1 : 0);
                const double lit = std::pow(light, 0.8) * (1 - shadow) + 0.03;
                Colour planet = surface * lit;
                // A thin blue atmosphere at the rim.
                planet = planet + Colour{0.15, 0.3, 0.6} * (std::pow(1 - dz, 3) * light * 1.5);
                c = Mix(c, planet, SmoothStep(1.0, 0.985, d2));
            }
            if (ringInFront)
                c = Mix(c, ringColour, ring * 0.85);
        }
    }
    return image;
}

} // namespace samples
