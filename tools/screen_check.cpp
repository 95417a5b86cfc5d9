// lumiblend-screen-check: checks a screenshot of Lumiblend on a 640x480 screen, taken while it
// runs on some platform, against the two pictures it fades and against the frames of the
// in-memory screen. Prints one PASS or FAIL line per check; exits 1 if any failed.
//
//   lumiblend-screen-check fade SHOT BMP1 BMP2
//       The screen shows bmp1 blended into bmp2 at one weight of 0..31, as the program's
//       16-bit blend makes it, and the red frame-rate text at (10, 10). Ends with a line
//       "weight N" naming the weight found.
//   lumiblend-screen-check same SHOT FRAME [--diff FILE]
//       The screen shows the same picture as FRAME, away from the frame-rate text. With
//       --diff, a picture of where they differ is written: differing pixels white, the rest
//       a dimmed copy of the screen.
//
// Every picture is a 640x480 binary PPM (P6). Pixels are compared at the program's 5-6-5
// precision: keeping each channel's top bits undoes whatever widening the screen applied, be
// it a shift, a repetition of the top bits or a rounding scale, so only what the program drew
// is compared.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int Width = 640;
constexpr int Height = 480;

struct Box {
    int left, top, right, bottom;  // right and bottom exclusive

    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Where the text "FPS:%d" is drawn from (10, 10): its figure differs from run to run and its
// font from platform to platform, so the picture checks leave out this box. Eight cells of up
// to 12 pixels by 20 fit in it.
constexpr Box TextArea{8, 8, 10 + 8 * 12, 10 + 20};
// Where the text's red ink must show: the first cells of a 16-pixel line.
constexpr Box TextProbe{10, 10, 80, 26};

struct Rgb {
    int red, green, blue;
};

// A pixel in 5-6-5 fields.
struct Fields {
    int red, green, blue;

    bool operator==(const Fields&) const = default;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    Rgb At(int x, int y) const
    {
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }
};

// Channels keep their top bits, as GDI converts a colour into a 16-bit surface.
Fields ToFields(Rgb c)
{
    return {c.red >> 3, c.green >> 2, c.blue >> 3};
}

int Distance(Fields a, Fields b)
{
    return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

// Picture 1's weight is `weight` 32nds, picture 2's the rest; each field rounds down.
Fields Blend(Fields picture1, Fields picture2, int weight)
{
    auto mix = [weight](int a, int b) { return (a * weight + b * (32 - weight)) >> 5; };
    return {mix(picture1.red, picture2.red), mix(picture1.green, picture2.green),
            mix(picture1.blue, picture2.blue)};
}

bool SkipSpaceAndComments(std::istream& in)
{
    for (;;) {
        const int c = in.peek();
        if (c == '#') {
            std::string comment;
            std::getline(in, comment);
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            in.get();
        } else {
            return static_cast<bool>(in);
        }
    }
}

// Reads a binary PPM with 8-bit channels; on failure says why and gives nothing.
std::optional<Picture> ReadPpm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    Picture picture;
    int maximum = 0;
    if (!(in >> magic) || magic != "P6" || !SkipSpaceAndComments(in) || !(in >> picture.width)
        || !SkipSpaceAndComments(in) || !(in >> picture.height) || !SkipSpaceAndComments(in)
        || !(in >> maximum) || maximum != 255 || picture.width <= 0 || picture.height <= 0
        || picture.width > 16384 || picture.height > 16384) {
        std::fprintf(stderr, "%s: not a binary PPM with 8-bit channels\n", path.c_str());
        return std::nullopt;
    }
    in.get();  // the one whitespace byte before the pixels
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    if (!in.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()))) {
        std::fprintf(stderr, "%s: the pixels end early\n", path.c_str());
        return std::nullopt;
    }
    return picture;
}

class Report {
public:
    void Check(bool ok, const std::string& what, const std::string& detail)
    {
        std::printf("%s: %s (%s)\n", ok ? "PASS" : "FAIL", what.c_str(), detail.c_str());
        failed_ = failed_ || !ok;
    }
    bool Failed() const { return failed_; }

private:
    bool failed_ = false;
};

std::string Format(const char* format, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Reads the pictures and checks each is 640x480.
std::optional<std::vector<Picture>> ReadAll(const std::vector<std::string>& paths, Report& report)
{
    std::vector<Picture> pictures;
    for (const std::string& path : paths) {
        std::optional<Picture> picture = ReadPpm(path);
        if (!picture || picture->width != Width || picture->height != Height) {
            report.Check(false, "reading " + path,
                         picture ? Format("%dx%d, not 640x480", picture->width, picture->height) : "unreadable");
            return std::nullopt;
        }
        pictures.push_back(std::move(*picture));
    }
    return pictures;
}

// Ink of RGB(255, 0, 0) in any 16-bit layout, widened in any way.
bool IsRed(Rgb c)
{
    return c.red >= 192 && c.green <= 64 && c.blue <= 64;
}

int RedPixels(const Picture& picture, Box box)
{
    int red = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            red += IsRed(picture.At(x, y));
    return red;
}

void CheckFade(const Picture& shot, const Picture& picture1, const Picture& picture2, Report& report)
{
    std::vector<Fields> shown, first, second;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            if (TextArea.Holds(x, y))
                continue;
            shown.push_back(ToFields(shot.At(x, y)));
            first.push_back(ToFields(picture1.At(x, y)));
            second.push_back(ToFields(picture2.At(x, y)));
        }
    }
    const double count = static_cast<double>(shown.size());

    int bestWeight = 0;
    std::size_t bestMatches = 0;
    for (int weight = 0; weight < 32; ++weight) {
        std::size_t matches = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            matches += shown[i] == Blend(first[i], second[i], weight);
        if (matches > bestMatches) {
            bestWeight = weight;
            bestMatches = matches;
        }
    }
    // Each pixel counts only when exact: the blend is integer arithmetic, and a loader that
    // rounds instead of truncating would already miss. The 1% left over keeps this check about
    // the fade; the comparison with the in-memory screen allows no pixel at all.
    const double share = static_cast<double>(bestMatches) / count;
    report.Check(share >= 0.99, "the screen shows bmp1.bmp blended into bmp2.bmp at one weight",
                 Format("best weight %d/32: %.2f%% of %zu pixels exact, 99%% needed", bestWeight,
                        100.0 * share, shown.size()));

    std::size_t sameAsFirst = 0, sameAsSecond = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        sameAsFirst += shown[i] == first[i];
        sameAsSecond += shown[i] == second[i];
    }
    const double differsFirst = 1.0 - static_cast<double>(sameAsFirst) / count;
    const double differsSecond = 1.0 - static_cast<double>(sameAsSecond) / count;
    report.Check(differsFirst >= 0.1 && differsSecond >= 0.1, "the screen is a mix, neither picture alone",
                 Format("%.1f%% of pixels differ from bmp1.bmp, %.1f%% from bmp2.bmp, 10%% needed",
                        100.0 * differsFirst, 100.0 * differsSecond));

    const int red = RedPixels(shot, TextProbe);
    const int redInPictures = RedPixels(picture1, TextProbe) + RedPixels(picture2, TextProbe);
    report.Check(redInPictures == 0, "the pictures have no red in the text's corner, so red there is the text",
                 Format("%d red pixels in the pictures", redInPictures));
    report.Check(red >= 30, "red frame-rate text at (10, 10)",
                 Format("%d red pixels in x %d..%d, y %d..%d; 30 needed", red, TextProbe.left,
                        TextProbe.right - 1, TextProbe.top, TextProbe.bottom - 1));
    std::printf("weight %d\n", bestWeight);
}

// How the screen widened 5-6-5 fields to 8-bit channels, told from its pixels away from the text.
std::string Widening(const Picture& shot)
{
    struct Way {
        const char* name;
        int (*widen)(int field, int bits);
        std::size_t pixels = 0;
    };
    std::array<Way, 3> ways{{
        {"repeating the top bits", [](int v, int bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8)); }},
        {"scaling to 0..255 with rounding", [](int v, int bits) {
             const int top = (1 << bits) - 1;
             return (v * 255 + top / 2) / top;
         }},
        {"shifting alone", [](int v, int bits) { return v << (8 - bits); }},
    }};
    std::size_t total = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            if (TextArea.Holds(x, y))
                continue;
            ++total;
            const Rgb c = shot.At(x, y);
            const Fields f = ToFields(c);
            for (Way& way : ways)
                way.pixels += c.red == way.widen(f.red, 5) && c.green == way.widen(f.green, 6)
                    && c.blue == way.widen(f.blue, 5);
        }
    }
    std::string text;
    for (const Way& way : ways) {
        if (way.pixels == total)
            return way.name;
        text += Format("%s%s: %zu", text.empty() ? "none of the known ways; " : ", ", way.name, way.pixels);
    }
    return text + Format(" of %zu pixels", total);
}

bool WriteDiff(const std::string& path, const Picture& shot, const Picture& frame)
{
    std::vector<char> rgb;
    rgb.reserve(shot.rgb.size());
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const Rgb c = shot.At(x, y);
            const bool differs = !TextArea.Holds(x, y) && ToFields(c) != ToFields(frame.At(x, y));
            for (int channel : {c.red, c.green, c.blue})
                rgb.push_back(static_cast<char>(differs ? 255 : channel / 4));
        }
    }
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << Width << ' ' << Height << "\n255\n";
    file.write(rgb.data(), static_cast<std::streamsize>(rgb.size()));
    return static_cast<bool>(file);
}

void CheckSame(const Picture& shot, const Picture& frame, const std::string& diffPath, Report& report)
{
    std::size_t compared = 0, differing = 0;
    int largest = 0;
    std::array<std::size_t, 3> byChannel{};
    std::optional<std::array<int, 2>> first;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            if (TextArea.Holds(x, y))
                continue;
            ++compared;
            const Fields a = ToFields(shot.At(x, y));
            const Fields b = ToFields(frame.At(x, y));
            if (a == b)
                continue;
            ++differing;
            largest = std::max(largest, Distance(a, b));
            byChannel[0] += a.red != b.red;
            byChannel[1] += a.green != b.green;
            byChannel[2] += a.blue != b.blue;
            if (!first)
                first = {x, y};
        }
    }
    std::string detail = Format("%zu of %zu pixels differ outside x %d..%d, y %d..%d", differing, compared,
                                TextArea.left, TextArea.right - 1, TextArea.top, TextArea.bottom - 1);
    if (first) {
        const Fields a = ToFields(shot.At((*first)[0], (*first)[1]));
        const Fields b = ToFields(frame.At((*first)[0], (*first)[1]));
        detail += Format("; red %zu, green %zu, blue %zu; largest step %d; first at (%d, %d): "
                         "%d,%d,%d against %d,%d,%d in 5-6-5 fields",
                         byChannel[0], byChannel[1], byChannel[2], largest, (*first)[0], (*first)[1],
                         a.red, a.green, a.blue, b.red, b.green, b.blue);
    }
    report.Check(differing == 0, "the screen shows the in-memory screen's frame, pixel for pixel", detail);

    // The same 16-bit pixels may still reach the eye a level apart, when the two screens widen
    // them to 8 bits differently; that is the screens' business, not the program's.
    std::size_t differing8 = 0;
    int largest8 = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const Rgb a = shot.At(x, y);
            const Rgb b = frame.At(x, y);
            const int step = std::max({std::abs(a.red - b.red), std::abs(a.green - b.green),
                                       std::abs(a.blue - b.blue)});
            if (TextArea.Holds(x, y) || step == 0)
                continue;
            ++differing8;
            largest8 = std::max(largest8, step);
        }
    }
    std::printf("in 8-bit channels %zu of %zu pixels differ, by at most %d levels; the screen widens "
                "5-6-5 fields by %s, the frame by %s\n",
                differing8, compared, largest8, Widening(shot).c_str(), Widening(frame).c_str());
    if (!diffPath.empty() && !WriteDiff(diffPath, shot, frame))
        report.Check(false, "writing " + diffPath, "cannot write");
}

int Usage(const char* program)
{
    std::fprintf(stderr, "usage: %s fade SHOT BMP1 BMP2\n       %s same SHOT FRAME [--diff FILE]\n",
                 program, program);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    Report report;
    if (arguments.size() == 4 && arguments[0] == "fade") {
        if (auto pictures = ReadAll({arguments[1], arguments[2], arguments[3]}, report))
            CheckFade((*pictures)[0], (*pictures)[1], (*pictures)[2], report);
    } else if ((arguments.size() == 3 || (arguments.size() == 5 && arguments[3] == "--diff"))
               && arguments[0] == "same") {
        if (auto pictures = ReadAll({arguments[1], arguments[2]}, report))
            CheckSame((*pictures)[0], (*pictures)[1], arguments.size() == 5 ? arguments[4] : "", report);
    } else {
        return Usage(argv[0]);
    }
    return report.Failed() ? 1 : 0;
}
