// The failure box, drawn with the window's own renderer over a dark screen: the caption in a
// title band, the message wrapped to the box, an OK button. Return, keypad Enter, Space and Esc
// dismiss it, as does a click on OK. A close request or SIGINT, SIGTERM or SIGHUP (SDL_QUIT)
// ends it too.
//
// Events that the program still needs after the box (focus changes, the close and quit requests,
// a lost render device) are put back into SDL's queue, in their order, ahead of anything that
// came after; the box's own input (keys, clicks, pointer motion) and exposures, which it redraws
// itself, are used up.
//
// Limitations: an OK button only; the caption and the message must be in a font fontconfig finds.
//
// Dependencies: SDL2 (renderer, textures, events); box/font, box/layout and box/text.
#include "platform/sdl/box/failure_box.h"

#include "platform/sdl/box/font.h"
#include "platform/sdl/box/layout.h"
#include "platform/sdl/box/text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

namespace {

struct Colour {
    Uint8 r, g, b;
};

constexpr Colour Backdrop{0, 0, 0};
constexpr Colour Frame{0x70, 0x70, 0x70};
constexpr Colour Face{0xF4, 0xF4, 0xF4};
constexpr Colour TitleBand{0xDC, 0xE1, 0xE8};
constexpr Colour Ink{0x16, 0x16, 0x16};
constexpr Colour ButtonFace{0xE1, 0xE1, 0xE1};
constexpr Colour ButtonHover{0xE5, 0xF1, 0xFB};
constexpr Colour ButtonPressed{0xCC, 0xE4, 0xF7};
constexpr Colour ButtonFrame{0x00, 0x78, 0xD7}; // the default button's
constexpr Colour ErrorRed{0xC4, 0x2B, 0x1C};
constexpr Colour White{0xFF, 0xFF, 0xFF};

// The renderer is the screen's: whatever the box changes of it goes back as it was. While the
// box is up it draws on the window itself, pixel for pixel.
class RendererState {
public:
    explicit RendererState(SDL_Renderer* renderer) : renderer_(renderer)
    {
        SDL_GetRenderDrawColor(renderer, &colour_[0], &colour_[1], &colour_[2], &colour_[3]);
        SDL_GetRenderDrawBlendMode(renderer, &blend_);
        target_ = SDL_GetRenderTarget(renderer);
        SDL_RenderGetLogicalSize(renderer, &logicalWidth_, &logicalHeight_);
        integerScale_ = SDL_RenderGetIntegerScale(renderer);
        SDL_RenderGetScale(renderer, &scaleX_, &scaleY_);
        SDL_RenderGetViewport(renderer, &viewport_);
        clip_ = SDL_RenderIsClipEnabled(renderer);
        SDL_RenderGetClipRect(renderer, &clipRect_);

        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderSetLogicalSize(renderer, 0, 0);
        SDL_RenderSetIntegerScale(renderer, SDL_FALSE);
        SDL_RenderSetScale(renderer, 1.0f, 1.0f);
        SDL_RenderSetViewport(renderer, nullptr);
        SDL_RenderSetClipRect(renderer, nullptr);
    }
    ~RendererState()
    {
        SDL_SetRenderTarget(renderer_, target_);
        SDL_RenderSetLogicalSize(renderer_, logicalWidth_, logicalHeight_);
        if (logicalWidth_ == 0 || logicalHeight_ == 0) {
            // A logical size sets scale and viewport itself; without one they were the caller's.
            SDL_RenderSetScale(renderer_, scaleX_, scaleY_);
            SDL_RenderSetViewport(renderer_, &viewport_);
        }
        SDL_RenderSetIntegerScale(renderer_, integerScale_);
        SDL_RenderSetClipRect(renderer_, clip_ ? &clipRect_ : nullptr);
        SDL_SetRenderDrawBlendMode(renderer_, blend_);
        SDL_SetRenderDrawColor(renderer_, colour_[0], colour_[1], colour_[2], colour_[3]);
    }
    RendererState(const RendererState&) = delete;
    RendererState& operator=(const RendererState&) = delete;

private:
    SDL_Renderer* renderer_;
    Uint8 colour_[4] = {};
    SDL_BlendMode blend_ = SDL_BLENDMODE_NONE;
    SDL_Texture* target_ = nullptr;
    int logicalWidth_ = 0;
    int logicalHeight_ = 0;
    SDL_bool integerScale_ = SDL_FALSE;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    SDL_Rect viewport_{};
    SDL_bool clip_ = SDL_FALSE;
    SDL_Rect clipRect_{};
};

// The pointer may have been hidden over the window; the box needs it for its button.
class PointerShown {
public:
    PointerShown() : shown_(SDL_ShowCursor(SDL_QUERY)) { SDL_ShowCursor(SDL_ENABLE); }
    ~PointerShown() { SDL_ShowCursor(shown_); }
    PointerShown(const PointerShown&) = delete;
    PointerShown& operator=(const PointerShown&) = delete;

private:
    int shown_;
};

struct TextureDeleter {
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
using Texture = std::unique_ptr<SDL_Texture, TextureDeleter>;

// Coverage as a texture of one colour, blended over what is below it.
Texture MakeTexture(SDL_Renderer* renderer, const Coverage& coverage, Colour colour, std::string& error)
{
    std::vector<Uint32> pixels(coverage.alpha.size());
    const Uint32 rgb = Uint32{colour.r} << 16 | Uint32{colour.g} << 8 | colour.b;
    std::transform(coverage.alpha.begin(), coverage.alpha.end(), pixels.begin(),
                   [rgb](std::uint8_t alpha) { return Uint32{alpha} << 24 | rgb; });
    Texture texture(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                      coverage.width, coverage.height));
    if (!texture || SDL_UpdateTexture(texture.get(), nullptr, pixels.data(), coverage.width * 4) != 0 ||
        SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND) != 0) {
        error = std::string("cannot make the box's text into a texture (") + SDL_GetError() + ")";
        return nullptr;
    }
    return texture;
}

struct Scene {
    int outputWidth = 0;
    int outputHeight = 0;
    BoxLayout layout;
    Texture text;
    Texture caption;
    Texture label;
    SDL_Rect labelPlace{};
    bool icon = false;
};

// Lays the box out for the renderer's present output size and draws its texts.
bool BuildScene(SDL_Renderer* renderer, const FontChoice& choice, const std::u32string& caption,
                const std::u32string& text, bool isError, Scene& scene, std::string& error)
{
    if (SDL_GetRendererOutputSize(renderer, &scene.outputWidth, &scene.outputHeight) != 0) {
        error = std::string("the window's size is unknown (") + SDL_GetError() + ")";
        return false;
    }
    BoxFont font;
    const int fontPixels = BoxFontPixels(scene.outputWidth, scene.outputHeight);
    if (!font.Open(choice, fontPixels, error)) {
        return false;
    }
    const MeasureLine measure = [&font](std::u32string_view line) { return font.Measure(line); };
    const std::u32string_view ellipsis = font.Has(U'…') ? U"…" : U"...";
    const BoxTextRoom room =
        RoomForText(scene.outputWidth, scene.outputHeight, fontPixels, font.LineHeight(), isError);
    std::vector<std::u32string> lines = WrapText(text, room.maxWidth, measure);
    LimitLines(lines, room.maxLines, room.maxWidth, ellipsis, measure);
    std::vector<std::u32string> captionLine = WrapText(caption, room.maxCaptionWidth, measure);
    LimitLines(captionLine, 1, room.maxCaptionWidth, ellipsis, measure);
    const std::vector<std::u32string> label{U"OK"};

    BoxContent content;
    content.fontPixels = fontPixels;
    content.lineHeight = font.LineHeight();
    content.lineCount = static_cast<int>(lines.size());
    for (const std::u32string& line : lines) {
        content.textWidth = std::max(content.textWidth, font.Measure(line));
    }
    content.captionWidth = font.Measure(captionLine.front());
    content.buttonLabelWidth = font.Measure(label.front());
    content.icon = isError;
    scene.layout = LayOutBox(scene.outputWidth, scene.outputHeight, content);
    scene.icon = isError;

    scene.text = MakeTexture(renderer, font.Draw(lines, std::max(content.textWidth, 1)), Ink, error);
    scene.label = MakeTexture(renderer, font.Draw(label, content.buttonLabelWidth), Ink, error);
    scene.caption = nullptr;
    if (content.captionWidth > 0) {
        scene.caption = MakeTexture(renderer, font.Draw(captionLine, content.captionWidth), Ink, error);
        if (!scene.caption) {
            return false;
        }
    }
    if (!scene.text || !scene.label) {
        return false;
    }
    const BoxRect& button = scene.layout.button;
    scene.labelPlace = {button.x + (button.width - content.buttonLabelWidth) / 2,
                        button.y + (button.height - font.LineHeight()) / 2, content.buttonLabelWidth,
                        font.LineHeight()};
    return true;
}

void Fill(SDL_Renderer* renderer, const BoxRect& rect, Colour colour)
{
    SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, 255);
    const SDL_Rect place{rect.x, rect.y, rect.width, rect.height};
    SDL_RenderFillRect(renderer, &place);
}

// A rectangle edged `thickness` pixels deep in one colour and filled with another.
void Framed(SDL_Renderer* renderer, const BoxRect& rect, int thickness, Colour edge, Colour inside)
{
    Fill(renderer, rect, edge);
    Fill(renderer,
         {rect.x + thickness, rect.y + thickness, rect.width - 2 * thickness, rect.height - 2 * thickness},
         inside);
}

// The error icon: a red disc with a white cross, drawn as triangles so it is round at any size.
void DrawErrorIcon(SDL_Renderer* renderer, const BoxRect& place)
{
    const float cx = static_cast<float>(place.x) + static_cast<float>(place.width) / 2.0f;
    const float cy = static_cast<float>(place.y) + static_cast<float>(place.height) / 2.0f;
    const float radius = static_cast<float>(place.width) / 2.0f;
    constexpr int Steps = 96;
    std::vector<SDL_Vertex> vertices;
    const SDL_Color red{ErrorRed.r, ErrorRed.g, ErrorRed.b, 255};
    const SDL_Color white{White.r, White.g, White.b, 255};
    for (int i = 0; i < Steps; ++i) {
        const float a0 = 6.2831853f * static_cast<float>(i) / Steps;
        const float a1 = 6.2831853f * static_cast<float>(i + 1) / Steps;
        vertices.push_back({{cx, cy}, red, {}});
        vertices.push_back({{cx + radius * std::cos(a0), cy + radius * std::sin(a0)}, red, {}});
        vertices.push_back({{cx + radius * std::cos(a1), cy + radius * std::sin(a1)}, red, {}});
    }
    // Two bars at 45 degrees, each a quad of two triangles.
    const float arm = radius * 0.45f;
    const float half = std::max(radius * 0.09f, 1.0f);
    for (const float sign : {1.0f, -1.0f}) {
        const SDL_FPoint a{cx - arm, cy - sign * arm};
        const SDL_FPoint b{cx + arm, cy + sign * arm};
        const float nx = half * 0.70710678f * sign;
        const float ny = half * 0.70710678f;
        const SDL_FPoint q[4] = {
            {a.x + nx, a.y - ny}, {a.x - nx, a.y + ny}, {b.x - nx, b.y + ny}, {b.x + nx, b.y - ny}};
        for (const int k : {0, 1, 2, 0, 2, 3}) {
            vertices.push_back({q[k], white, {}});
        }
    }
    SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()), nullptr, 0);
}

void Copy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& place)
{
    int width = 0;
    int height = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &width, &height);
    const SDL_Rect whole{place.x, place.y, width, height};
    SDL_RenderCopy(renderer, texture, nullptr, &whole);
}

enum class ButtonState { Normal, Hover, Pressed };

void DrawScene(SDL_Renderer* renderer, const Scene& scene, ButtonState button)
{
    const BoxLayout& layout = scene.layout;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, Backdrop.r, Backdrop.g, Backdrop.b, 255);
    SDL_RenderClear(renderer);
    Framed(renderer, layout.box, layout.border, Frame, Face);
    Fill(renderer, layout.title, TitleBand);
    // A hairline between the band and the message.
    Fill(renderer,
         {layout.title.x, layout.title.y + layout.title.height - layout.border, layout.title.width,
          layout.border},
         Frame);
    if (scene.icon) {
        DrawErrorIcon(renderer, layout.icon);
    }
    const Colour face = button == ButtonState::Pressed ? ButtonPressed
                        : button == ButtonState::Hover ? ButtonHover
                                                       : ButtonFace;
    Framed(renderer, layout.button, 2 * layout.buttonBorder, ButtonFrame, face);
    if (scene.caption) {
        Copy(renderer, scene.caption.get(), {layout.caption.x, layout.caption.y, 0, 0});
    }
    Copy(renderer, scene.text.get(), {layout.text.x, layout.text.y, 0, 0});
    Copy(renderer, scene.label.get(), scene.labelPlace);
    SDL_RenderPresent(renderer);
}

// The pointer's place in output pixels; events give it in window coordinates, which differ on
// a scaled (high-density) output.
bool OverButton(SDL_Window* window, const Scene& scene, int x, int y)
{
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    if (windowWidth <= 0 || windowHeight <= 0) {
        return false;
    }
    const int px = static_cast<int>(static_cast<long long>(x) * scene.outputWidth / windowWidth);
    const int py = static_cast<int>(static_cast<long long>(y) * scene.outputHeight / windowHeight);
    return scene.layout.button.Contains(px, py);
}

bool DismissingKey(const SDL_KeyboardEvent& key)
{
    if (key.repeat != 0) {
        return false; // a key held down since before the box does not answer it
    }
    switch (key.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE:
    case SDLK_ESCAPE: return true;
    default: return false;
    }
}

// Puts back the events kept for the program ahead of whatever is queued after them.
void GiveBack(std::vector<SDL_Event>& kept)
{
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        kept.push_back(event);
    }
    if (!kept.empty()) {
        SDL_PeepEvents(kept.data(), static_cast<int>(kept.size()), SDL_ADDEVENT, SDL_FIRSTEVENT,
                       SDL_LASTEVENT);
    }
}

} // namespace

bool RunFailureBox(SDL_Window* window, SDL_Renderer* renderer, const std::string& caption,
                   const std::string& text, bool isError, std::string& error)
{
    const std::u32string message = DecodeUtf8(text);
    const std::u32string title = DecodeUtf8(caption);
    FontChoice choice;
    if (!FindFontCovering(message + title + U"OK", choice, error)) {
        return false;
    }
    const Uint32 windowId = SDL_GetWindowID(window);
    RendererState rendererState(renderer);
    Scene scene;
    if (!BuildScene(renderer, choice, title, message, isError, scene, error)) {
        return false;
    }
    PointerShown pointer;
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    ButtonState button = SDL_GetMouseFocus() == window && OverButton(window, scene, x, y)
                             ? ButtonState::Hover
                             : ButtonState::Normal;
    DrawScene(renderer, scene, button);

    std::vector<SDL_Event> kept;
    bool pressed = false; // the left button went down on OK and is still held
    for (bool done = false; !done;) {
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 0) {
            error = std::string("waiting for events failed (") + SDL_GetError() + ")";
            GiveBack(kept);
            return false;
        }
        const ButtonState before = button;
        bool rebuild = false;
        switch (event.type) {
        case SDL_QUIT:
            kept.push_back(event);
            done = true;
            break;
        case SDL_KEYDOWN:
            // Whichever window SDL thinks has the keyboard (none, at times): the box is modal.
            done = DismissingKey(event.key);
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.windowID == windowId) {
                const bool over = OverButton(window, scene, event.motion.x, event.motion.y);
                button = over ? (pressed ? ButtonState::Pressed : ButtonState::Hover) : ButtonState::Normal;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.windowID == windowId && event.button.button == SDL_BUTTON_LEFT &&
                OverButton(window, scene, event.button.x, event.button.y)) {
                pressed = true;
                button = ButtonState::Pressed;
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.windowID == windowId && event.button.button == SDL_BUTTON_LEFT) {
                // A click is a press and a release both on OK, as a person expects of a button.
                const bool over = OverButton(window, scene, event.button.x, event.button.y);
                done = pressed && over;
                pressed = false;
                button = over ? ButtonState::Hover : ButtonState::Normal;
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID != windowId) {
                break;
            }
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                // SDL_QUIT follows it; both stay for the program to see once the box is gone.
                kept.push_back(event);
                done = true;
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST: kept.push_back(event); break;
            case SDL_WINDOWEVENT_LEAVE: button = ButtonState::Normal; break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: rebuild = true; break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED: DrawScene(renderer, scene, button); break;
            default: break;
            }
            break;
        case SDL_RENDER_DEVICE_RESET:
            // The textures went with the device; the screen hears of it too.
            kept.push_back(event);
            rebuild = true;
            break;
        default: break;
        }
        if (rebuild && !done) {
            if (!BuildScene(renderer, choice, title, message, isError, scene, error)) {
                GiveBack(kept);
                return false;
            }
            DrawScene(renderer, scene, button);
        } else if (button != before && !done) {
            DrawScene(renderer, scene, button);
        }
    }
    GiveBack(kept);
    return true;
}

} // namespace platform
