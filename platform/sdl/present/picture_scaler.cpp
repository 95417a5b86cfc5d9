#include "platform/sdl/present/picture_scaler.h"

#include "platform/sdl/present/scale_rows.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace platform {

namespace {

// Larger sides than any display has; below this every coordinate product fits 64 bits with
// room, and every table index 32.
constexpr int LargestSide = 1 << 15;

bool ChannelShift(int shift)
{
    return shift == 0 || shift == 8 || shift == 16 || shift == 24;
}

// The fourth byte, the one no channel has.
std::uint32_t SpareByte(const WindowFormat& format)
{
    return ~(0xFFu << format.redShift | 0xFFu << format.greenShift | 0xFFu << format.blueShift);
}

// The aspect-keeping fit, in exact integer arithmetic: whichever side runs out first.
PictureRect FitPicture(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight)
{
    const std::int64_t widthTimesPictureHeight = std::int64_t{windowWidth} * pictureHeight;
    const std::int64_t heightTimesPictureWidth = std::int64_t{windowHeight} * pictureWidth;
    PictureRect fit{0, 0, windowWidth, windowHeight};
    if (widthTimesPictureHeight > heightTimesPictureWidth) {
        fit.width = static_cast<int>((heightTimesPictureWidth + pictureHeight / 2) / pictureHeight);
    } else {
        fit.height = static_cast<int>((widthTimesPictureHeight + pictureWidth / 2) / pictureWidth);
    }
    // A sliver of a window still shows a line of the picture.
    fit.width = std::max(fit.width, 1);
    fit.height = std::max(fit.height, 1);
    return fit;
}

} // namespace

bool CanDraw(const WindowFormat& format)
{
    return format.bytesPerPixel == 4 && ChannelShift(format.redShift) && ChannelShift(format.greenShift) &&
           ChannelShift(format.blueShift) && format.redShift != format.greenShift &&
           format.redShift != format.blueShift && format.greenShift != format.blueShift;
}

std::uint32_t WindowPixel(Rgb8 colour, const WindowFormat& format)
{
    return std::uint32_t{colour.red} << format.redShift | std::uint32_t{colour.green} << format.greenShift |
           std::uint32_t{colour.blue} << format.blueShift | SpareByte(format);
}

Placement PlacePicture(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight, ScaleMode mode)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) {
        return {};
    }
    const int whole = std::min(windowWidth / pictureWidth, windowHeight / pictureHeight);
    Placement placement;
    if (mode == ScaleMode::Integer && whole >= 1) {
        placement.rect = {0, 0, whole * pictureWidth, whole * pictureHeight};
        placement.factor = whole;
    } else {
        placement.rect = FitPicture(pictureWidth, pictureHeight, windowWidth, windowHeight);
        placement.factor = mode == ScaleMode::Sharp ? std::max(whole, 1) : 1;
    }
    placement.rect.x = (windowWidth - placement.rect.width) / 2;
    placement.rect.y = (windowHeight - placement.rect.height) / 2;
    return placement;
}

namespace {

AxisTaps TapsOfSize(int placedSize)
{
    AxisTaps taps;
    taps.first.resize(static_cast<std::size_t>(placedSize));
    taps.second.resize(static_cast<std::size_t>(placedSize));
    taps.weight.resize(static_cast<std::size_t>(placedSize));
    return taps;
}

void SetTap(AxisTaps& taps, int at, std::int32_t first, std::int32_t second, std::int64_t weight)
{
    const auto index = static_cast<std::size_t>(at);
    taps.first[index] = first;
    taps.second[index] = weight == 0 ? first : second;
    taps.weight[index] = static_cast<std::uint32_t>(weight) * 0x01010101u;
}

// Each blend of the taps even, between a pixel and the next, or none.
bool EvenOrNone(const AxisTaps& taps)
{
    for (std::size_t at = 0; at < taps.weight.size(); ++at) {
        if (taps.weight[at] != 0 && (taps.weight[at] != EvenWeight || taps.second[at] != taps.first[at] + 1))
            return false;
    }
    return true;
}

// The widening of a layout whose fields are each one run of bits within 16, in the form the
// vector paths compute: for a field of b bits, value v raised to v << (16 - b) and multiplied by
// R << (b - s), R the repetition of b-bit ones that WidenField makes and s the bits it drops
// below 8, has v * R >> s in its high half, exactly WidenField's result.
std::optional<PixelWidening> LaneWidening(const ScreenFormat& layout, const WindowFormat& format)
{
    PixelWidening widening;
    widening.spareByte = SpareByte(format);
    const std::uint32_t masks[] = {layout.redMask, layout.greenMask, layout.blueMask};
    const int windowShifts[] = {format.redShift, format.greenShift, format.blueShift};
    for (int c = 0; c < 3; ++c) {
        ChannelWidening& channel = widening.channels[c];
        channel.windowShift = windowShifts[c];
        if (masks[c] == 0)
            continue;
        const Field field = Field::Of(masks[c]);
        const std::uint32_t ones = (std::uint32_t{1} << field.bits) - 1;
        if (masks[c] != ones << field.shift || field.shift + field.bits > 16)
            return std::nullopt;
        const int copies = (8 + field.bits - 1) / field.bits;
        std::uint32_t repetition = 0;
        for (int i = 0; i < copies; ++i)
            repetition = repetition << field.bits | 1;
        const int dropped = copies * field.bits - 8;
        channel.raise = 16 - field.shift - field.bits;
        channel.fieldMask = static_cast<std::uint16_t>(ones << (16 - field.bits));
        channel.factor = static_cast<std::uint16_t>(repetition << (field.bits - dropped));
    }
    return widening;
}

} // namespace

AxisTaps MakeAxisTaps(int sourceSize, int placedSize)
{
    AxisTaps taps = TapsOfSize(placedSize);
    // Output pixel x's centre falls at (x + 1/2) * source / placed - 1/2 in the picture's
    // pixels; counted in 1/(2 * placed), that is (2x + 1) * source - placed.
    const std::int64_t unit = 2 * std::int64_t{placedSize};
    for (int x = 0; x < placedSize; ++x) {
        const std::int64_t centre = (2 * std::int64_t{x} + 1) * sourceSize - placedSize;
        std::int64_t pixel = 0;
        std::int64_t weight = 0;
        if (centre > 0) {
            pixel = centre / unit;
            weight = (centre % unit * 256 + placedSize) / unit; // rounded to 1/256
        }
        if (weight == 256) {
            ++pixel;
            weight = 0;
        }
        // Past the last centre there is nothing to blend towards.
        if (pixel >= sourceSize - 1) {
            pixel = sourceSize - 1;
            weight = 0;
        }
        SetTap(taps, x, static_cast<std::int32_t>(pixel), static_cast<std::int32_t>(pixel + 1), weight);
    }
    return taps;
}

AxisTaps MakeBlockTaps(int sourceSize, int factor, int placedSize)
{
    AxisTaps taps = TapsOfSize(placedSize);
    const std::int64_t leftOver = placedSize - std::int64_t{sourceSize} * factor;
    constexpr std::int64_t EvenBlend = 128;
    // The edges after pixel i hold, between them, round((i + 1) * leftOver / source) of the
    // pixels left over, so the blends fall evenly and none sits at the picture's own edges
    // more often than elsewhere.
    const auto blendsUpTo = [&](std::int64_t edges) {
        return (2 * edges * leftOver + sourceSize) / (2 * sourceSize);
    };
    int x = 0;
    for (int pixel = 0; pixel < sourceSize; ++pixel) {
        for (int i = 0; i < factor; ++i) {
            SetTap(taps, x++, pixel, pixel, 0);
        }
        const bool last = pixel == sourceSize - 1;
        for (std::int64_t n = blendsUpTo(pixel + 1) - blendsUpTo(pixel); n > 0 && x < placedSize; --n) {
            SetTap(taps, x++, pixel, pixel + 1, last ? 0 : EvenBlend);
        }
    }
    // Rounding in the placement can leave a pixel more than the blocks and blends make up.
    while (x < placedSize) {
        SetTap(taps, x++, sourceSize - 1, sourceSize - 1, 0);
    }
    return taps;
}

bool PictureScaler::Prepare(const ScaleSetup& setup)
{
    prepared_ = false;
    if (!CanDraw(setup.windowFormat) || setup.pictureWidth <= 0 || setup.pictureHeight <= 0 ||
        setup.windowWidth <= 0 || setup.windowHeight <= 0 || setup.pictureWidth > LargestSide ||
        setup.pictureHeight > LargestSide || setup.windowWidth > LargestSide ||
        setup.windowHeight > LargestSide) {
        return false;
    }
    const Placement placement = PlacePicture(setup.pictureWidth, setup.pictureHeight, setup.windowWidth,
                                             setup.windowHeight, setup.mode);
    placed_ = placement.rect;
    // Blocks wherever the picture is to keep a whole factor: in integer mode, and sharp from
    // twice the picture's size up. Below that no pixel can be a block of two, and sharp filters
    // as smooth does, so that no pixel drifts from its place by half of one.
    const bool whole = placed_.width >= setup.pictureWidth * placement.factor &&
                       placed_.height >= setup.pictureHeight * placement.factor;
    const bool blocks = whole && (setup.mode == ScaleMode::Integer ||
                                  (setup.mode == ScaleMode::Sharp && placement.factor >= 2));
    columns_ = blocks ? MakeBlockTaps(setup.pictureWidth, placement.factor, placed_.width)
                      : MakeAxisTaps(setup.pictureWidth, placed_.width);
    rows_ = blocks ? MakeBlockTaps(setup.pictureHeight, placement.factor, placed_.height)
                   : MakeAxisTaps(setup.pictureHeight, placed_.height);
    if (widened_.empty() || setup.layout != setup_.layout || setup.windowFormat != setup_.windowFormat) {
        widened_.resize(std::size_t{1} << 16);
        for (std::uint32_t pixel = 0; pixel < widened_.size(); ++pixel) {
            widened_[pixel] = WindowPixel(WidenPixel(pixel, setup.layout), setup.windowFormat);
        }
    }
    wideRow_.resize(static_cast<std::size_t>(setup.pictureWidth) + PickSparePixels);
    for (auto& row : scaledRows_) {
        row.resize(static_cast<std::size_t>(placed_.width));
    }
    const std::optional<PixelWidening> widening = LaneWidening(setup.layout, setup.windowFormat);
    evenly_ = widening && EvenOrNone(columns_) && EvenOrNone(rows_);
    if (evenly_) {
        widening_ = *widening;
        std::vector<std::int32_t> picks(static_cast<std::size_t>(placed_.width));
        for (std::size_t x = 0; x < picks.size(); ++x)
            picks[x] = 2 * columns_.first[x] + (columns_.weight[x] != 0 ? 1 : 0);
        picks_ = MakePickPlan(std::move(picks));
        const std::size_t expandedPixels = 2 * static_cast<std::size_t>(setup.pictureWidth) + PickSparePixels;
        expandedRow_.Resize(expandedPixels);
        for (auto& row : pickedRows_)
            row.resize(static_cast<std::size_t>(placed_.width));
        evenRow_.resize(static_cast<std::size_t>(placed_.width));
    }
    setup_ = setup;
    prepared_ = true;
    return true;
}

bool PictureScaler::Scale(const PixelView<const std::uint16_t>& picture,
                          const PixelView<std::uint32_t>& window, const ScalePath& path)
{
    if (!prepared_ || picture.Empty() || window.Empty() || picture.width != setup_.pictureWidth ||
        picture.height != setup_.pictureHeight || picture.format != setup_.layout ||
        window.width != setup_.windowWidth || window.height != setup_.windowHeight ||
        picture.pitch % 2 != 0 || window.pitch % 4 != 0) {
        return false;
    }
    if (evenly_ && path.ExpandRow != nullptr && path.PickRow != nullptr) {
        ScaleEvenly(picture, window, path);
        return true;
    }
    // Each frame brings new pixels: no row of the last one may be reused.
    scaledSlots_ = {};
    const auto rowBytes = static_cast<std::size_t>(placed_.width) * sizeof(std::uint32_t);
    for (int y = 0; y < placed_.height; ++y) {
        const auto at = static_cast<std::size_t>(y);
        std::uint32_t* out = window.Row(placed_.y + y) + placed_.x;
        const std::uint32_t* upper = ScaledRow(picture, rows_.first[at], path);
        if (rows_.weight[at] == 0) {
            std::memcpy(out, upper, rowBytes);
        } else {
            const std::uint32_t* lower = ScaledRow(picture, rows_.second[at], path);
            path.BlendDown(out, upper, lower, rows_.weight[at], placed_.width);
        }
    }
    return true;
}

const std::uint32_t* PictureScaler::ScaledRow(const PixelView<const std::uint16_t>& picture, int sourceRow,
                                              const ScalePath& path)
{
    if (const int held = scaledSlots_.Find(sourceRow); held >= 0) {
        return scaledRows_[held].data();
    }
    const int slot = scaledSlots_.Replace(sourceRow);
    // A lookup per pixel: the table is the layout's own widening, computed once.
    const std::uint16_t* source = picture.Row(sourceRow);
    const std::uint32_t* widened = widened_.data();
    std::uint32_t* wide = wideRow_.data();
    for (int x = 0, width = picture.width; x < width; ++x) {
        wide[x] = widened[source[x]];
    }
    std::uint32_t* scaled = scaledRows_[slot].data();
    path.ScaleAcross(scaled, wideRow_.data(), columns_.first.data(), columns_.second.data(),
                     columns_.weight.data(), placed_.width);
    return scaled;
}

void PictureScaler::ScaleEvenly(const PixelView<const std::uint16_t>& picture,
                                const PixelView<std::uint32_t>& window, const ScalePath& path)
{
    pickedSlots_ = {};
    const auto rowBytes = static_cast<std::size_t>(placed_.width) * sizeof(std::uint32_t);
    int evenUpper = -1;
    int evenLower = -1;
    for (int y = 0; y < placed_.height; ++y) {
        const auto at = static_cast<std::size_t>(y);
        const int upper = rows_.first[at];
        const std::uint32_t* row = PickedRow(picture, upper, path);
        if (rows_.weight[at] != 0) {
            const int lower = rows_.second[at];
            // Picking the lower row keeps the upper one: the slot it takes is the row above both.
            if (upper != evenUpper || lower != evenLower) {
                path.BlendDown(evenRow_.data(), row, PickedRow(picture, lower, path), EvenWeight,
                               placed_.width);
                evenUpper = upper;
                evenLower = lower;
            }
            row = evenRow_.data();
        }
        std::memcpy(window.Row(placed_.y + y) + placed_.x, row, rowBytes);
    }
}

const std::uint32_t* PictureScaler::PickedRow(const PixelView<const std::uint16_t>& picture, int sourceRow,
                                              const ScalePath& path)
{
    if (const int held = pickedSlots_.Find(sourceRow); held >= 0) {
        return pickedRows_[held].data();
    }
    std::uint32_t* picked = pickedRows_[pickedSlots_.Replace(sourceRow)].data();
    path.ExpandRow(expandedRow_.Data(), wideRow_.data(), picture.Row(sourceRow), picture.width, widening_);
    path.PickRow(picked, expandedRow_.Data(), picks_, placed_.width);
    return picked;
}

void PictureScaler::LinedPixels::Resize(std::size_t pixels)
{
    constexpr std::size_t LinePixels = 64 / sizeof(std::uint32_t);
    pixels_.resize(pixels + LinePixels - 1);
    const auto address = reinterpret_cast<std::uintptr_t>(pixels_.data());
    first_ = pixels_.data() + (LinePixels - address / sizeof(std::uint32_t) % LinePixels) % LinePixels;
}

bool DrawBars(const PixelView<std::uint32_t>& window, const PictureRect& picture, const WindowFormat& format)
{
    if (window.Empty() || window.pitch % 4 != 0 || !CanDraw(format) || picture.x < 0 || picture.y < 0 ||
        picture.width < 0 || picture.height < 0 || picture.x + picture.width > window.width ||
        picture.y + picture.height > window.height) {
        return false;
    }
    const std::uint32_t black = WindowPixel({}, format);
    const bool noPicture = picture.width == 0 || picture.height == 0;
    for (int y = 0; y < window.height; ++y) {
        std::uint32_t* row = window.Row(y);
        if (noPicture || y < picture.y || y >= picture.y + picture.height) {
            std::fill(row, row + window.width, black);
        } else {
            std::fill(row, row + picture.x, black);
            std::fill(row + picture.x + picture.width, row + window.width, black);
        }
    }
    return true;
}

} // namespace platform
