// GDI's objects: stock brushes, DIB sections, memory device contexts and contexts on surface
// memory. Every handle names a slot of one table and carries the slot's generation, so a handle
// whose object was deleted, or one that was never handed out, fails as on the platform (NULL,
// FALSE, 0) instead of reaching freed memory. The table is bounded as the platform bounds a
// process's GDI objects.
#include "platform/gdi/gdi_objects.h"
#include "platform/screen/screen.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <variant>
#include <vector>

namespace platform {
namespace {

struct Brush {
    COLORREF color;
};

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // bottom row first; empty for the default bitmap
    HDC selectedInto = nullptr;
};

struct Slot {
    std::uint16_t generation = 1;
    bool stock = false; // never freed: DeleteObject on it succeeds and does nothing
    std::variant<std::monostate, Brush, Bitmap, DeviceContext> object;
};

constexpr std::size_t MaxSlots = std::size_t{1} << 16;
constexpr int HandleIndexBits = 16;

enum StockSlot : std::size_t { StockWhiteBrush, StockBlackBrush, StockDefaultBitmap, StockCount };

class HandleTable {
public:
    HandleTable()
    {
        slots_.resize(StockCount);
        slots_[StockWhiteBrush].object = Brush{RGB(255, 255, 255)};
        slots_[StockBlackBrush].object = Brush{RGB(0, 0, 0)};
        slots_[StockDefaultBitmap].object = Bitmap{1, 1, {}, nullptr};
        for (Slot& slot : slots_)
            slot.stock = true;
    }

    void* HandleOf(std::size_t index) const
    {
        const std::uintptr_t value = index | std::uintptr_t{slots_[index].generation} << HandleIndexBits;
        return reinterpret_cast<void*>(value);
    }

    Slot* Find(const void* handle)
    {
        const auto value = reinterpret_cast<std::uintptr_t>(handle);
        const std::size_t index = value & (MaxSlots - 1);
        if (value >> HandleIndexBits > std::numeric_limits<std::uint16_t>::max())
            return nullptr;
        const auto generation = static_cast<std::uint16_t>(value >> HandleIndexBits);
        if (index >= slots_.size() || slots_[index].generation != generation ||
            std::holds_alternative<std::monostate>(slots_[index].object))
            return nullptr;
        return &slots_[index];
    }

    template <typename Object>
    Object* FindAs(const void* handle)
    {
        Slot* slot = Find(handle);
        return slot ? std::get_if<Object>(&slot->object) : nullptr;
    }

    // NULL when every slot is taken.
    void* Add(std::variant<std::monostate, Brush, Bitmap, DeviceContext> object)
    {
        std::size_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else if (slots_.size() < MaxSlots) {
            index = slots_.size();
            slots_.emplace_back();
        } else {
            return nullptr;
        }
        slots_[index].object = std::move(object);
        return HandleOf(index);
    }

    // A new generation makes every handle to the old object stale.
    void Remove(Slot* slot)
    {
        slot->object = std::monostate{};
        if (++slot->generation == 0)
            slot->generation = 1;
        free_.push_back(static_cast<std::size_t>(slot - slots_.data()));
    }

    void* Stock(StockSlot which) const { return HandleOf(which); }

    template <typename Predicate>
    std::size_t Count(Predicate predicate) const
    {
        return static_cast<std::size_t>(std::count_if(slots_.begin(), slots_.end(), predicate));
    }

private:
    std::vector<Slot> slots_;
    std::vector<std::size_t> free_;
};

HandleTable& Table()
{
    static HandleTable table;
    return table;
}

HDC AddDeviceContext(DeviceContext context)
{
    context.brush = Table().Stock(StockWhiteBrush);
    return static_cast<HDC>(Table().Add(std::move(context)));
}

// A context of the kind asked for goes; it gives its bitmap back, so the bitmap can then be
// deleted. FALSE for any other handle.
BOOL RemoveDeviceContextOfKind(HDC dc, DeviceContext::Kind kind)
{
    Slot* slot = Table().Find(dc);
    const auto* context = slot ? std::get_if<DeviceContext>(&slot->object) : nullptr;
    if (!context || context->kind != kind)
        return FALSE;
    if (auto* bitmap = Table().FindAs<Bitmap>(context->bitmap))
        bitmap->selectedInto = nullptr;
    Table().Remove(slot);
    return TRUE;
}

Canvas CanvasOf(const PixelView<std::uint16_t>& target)
{
    return {{reinterpret_cast<unsigned char*>(target.pixels), target.pitch, target.width, target.height,
             target.format},
            2};
}

// Held by the default bitmap, which GDI keeps black.
std::uint32_t DefaultBitmapPixel = 0;

} // namespace

DeviceContext* FindDeviceContext(HDC dc)
{
    return Table().FindAs<DeviceContext>(dc);
}

Canvas DrawingCanvas(const DeviceContext& dc)
{
    if (dc.kind == DeviceContext::Kind::Surface)
        return CanvasOf(dc.target);
    Bitmap* bitmap = Table().FindAs<Bitmap>(dc.bitmap);
    if (!bitmap || bitmap->pixels.empty())
        return {};
    const std::ptrdiff_t rowBytes = std::ptrdiff_t{bitmap->width} * 4;
    auto* bottom = reinterpret_cast<unsigned char*>(bitmap->pixels.data());
    return {{bottom + (bitmap->height - 1) * rowBytes, -rowBytes, bitmap->width, bitmap->height, DibFormat},
            4};
}

Canvas SourceCanvas(const DeviceContext& dc)
{
    if (dc.kind == DeviceContext::Kind::Surface)
        return {};
    const Canvas canvas = DrawingCanvas(dc);
    if (canvas.width > 0)
        return canvas;
    return {{reinterpret_cast<unsigned char*>(&DefaultBitmapPixel), 4, 1, 1, DibFormat}, 4};
}

HBITMAP CreateDibSection(Picture picture)
{
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height))
        return nullptr;
    // DIBs keep their bottom row first; turning the rows over in place needs no second copy
    // of a picture that may be large.
    const auto width = static_cast<std::ptrdiff_t>(picture.width);
    auto top = picture.pixels.begin();
    auto bottom = picture.pixels.end() - width;
    for (; top < bottom; top += width, bottom -= width)
        std::swap_ranges(top, top + width, bottom);
    return static_cast<HBITMAP>(
        Table().Add(Bitmap{picture.width, picture.height, std::move(picture.pixels), nullptr}));
}

HDC CreateSurfaceDC(const PixelView<std::uint16_t>& target)
{
    if (target.Empty() || target.pitch < std::ptrdiff_t{target.width} * 2)
        return nullptr;
    DeviceContext context;
    context.kind = DeviceContext::Kind::Surface;
    context.target = target;
    return AddDeviceContext(context);
}

BOOL DeleteSurfaceDC(HDC dc)
{
    return RemoveDeviceContextOfKind(dc, DeviceContext::Kind::Surface);
}

std::size_t LiveDeviceContexts()
{
    return Table().Count([](const Slot& slot) { return std::holds_alternative<DeviceContext>(slot.object); });
}

std::size_t LiveBitmaps()
{
    return Table().Count(
        [](const Slot& slot) { return !slot.stock && std::holds_alternative<Bitmap>(slot.object); });
}

} // namespace platform

using namespace platform;

extern "C" {

HGDIOBJ WINAPI GetStockObject(int i)
{
    switch (i) {
    case WHITE_BRUSH: return Table().Stock(StockWhiteBrush);
    case BLACK_BRUSH: return Table().Stock(StockBlackBrush);
    default: return nullptr;
    }
}

HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    if (AnnounceOperation(Operation::CreateCompatibleDC) != S_OK)
        return nullptr;
    if (hdc && !FindDeviceContext(hdc))
        return nullptr;
    // A new memory context draws on a 1x1 monochrome bitmap until one is selected into it.
    DeviceContext context;
    context.bitmap = Table().Stock(StockDefaultBitmap);
    return AddDeviceContext(context);
}

// A surface's context belongs to the surface and goes back through ReleaseDC; deleting it here
// would leave the surface holding a dead handle.
BOOL WINAPI DeleteDC(HDC hdc)
{
    return RemoveDeviceContextOfKind(hdc, DeviceContext::Kind::Memory);
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h)
{
    DeviceContext* context = FindDeviceContext(hdc);
    Slot* slot = Table().Find(h);
    if (!context || !slot)
        return nullptr;
    if (std::holds_alternative<Brush>(slot->object))
        return std::exchange(context->brush, h);
    auto* bitmap = std::get_if<Bitmap>(&slot->object);
    // A bitmap is drawn through one context at a time; a surface's context keeps its surface.
    if (!bitmap || context->kind != DeviceContext::Kind::Memory ||
        (!slot->stock && bitmap->selectedInto && bitmap->selectedInto != hdc))
        return nullptr;
    if (auto* previous = Table().FindAs<Bitmap>(context->bitmap))
        previous->selectedInto = nullptr;
    if (!slot->stock)
        bitmap->selectedInto = hdc;
    return std::exchange(context->bitmap, h);
}

BOOL WINAPI DeleteObject(HGDIOBJ ho)
{
    Slot* slot = Table().Find(ho);
    if (!slot)
        return FALSE;
    if (slot->stock)
        return TRUE;
    const auto* bitmap = std::get_if<Bitmap>(&slot->object);
    if (!bitmap || bitmap->selectedInto)
        return FALSE;
    Table().Remove(slot);
    return TRUE;
}

int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv)
{
    const auto* bitmap = Table().FindAs<Bitmap>(h);
    if (!bitmap)
        return 0;
    constexpr int size = sizeof(BITMAP);
    if (!pv)
        return size;
    if (c < size)
        return 0;
    BITMAP record{};
    record.bmWidth = bitmap->width;
    record.bmHeight = bitmap->height;
    record.bmPlanes = 1;
    if (bitmap->pixels.empty()) {
        record.bmWidthBytes = 2; // monochrome rows are padded to 16 bits
        record.bmBitsPixel = 1;
    } else {
        record.bmWidthBytes = bitmap->width * 4;
        record.bmBitsPixel = 32;
        record.bmBits = const_cast<std::uint32_t*>(bitmap->pixels.data());
    }
    std::memcpy(pv, &record, sizeof record);
    return size;
}

} // extern "C"
