#include "window/SdlWindow.h"

#include "window/KeyMap.h"
#include "screen/PhoneKeys.h"
#include "window/Skin.h"

#include <qpixmap.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <stdlib.h>
#include <string.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The video drivers that SDL loads keep memory until the process ends and are unloaded by
// SDL_Quit, after which the leak checker can no longer even name them: what they allocate in
// SDL's calls is theirs, not the emulator's. (The handlers that pumpEvents() calls are not
// covered: they run the emulator's and the plug-in's code.)
class DriverAllocations
{
public:
#if defined(__SANITIZE_ADDRESS__)
    DriverAllocations() { __lsan_disable(); }
    ~DriverAllocations() { __lsan_enable(); }
#else
    DriverAllocations() {}
    ~DriverAllocations() {}
#endif
};

// Drivers that open no window a person can see; SDL picks them by itself when no display is
// reachable, and a window nobody sees would run until killed.
bool isInvisibleDriver(const char* name)
{
    return name && (strcmp(name, "offscreen") == 0 || strcmp(name, "dummy") == 0);
}

bool driverRequested(const char* name)
{
    const char* requested = getenv("SDL_VIDEODRIVER");
    return requested && name && strstr(requested, name) != nullptr;
}

} // namespace

SdlWindow::~SdlWindow()
{
    DriverAllocations quiet;
    if (m_skinTexture)
        SDL_DestroyTexture(m_skinTexture);
    if (m_texture)
        SDL_DestroyTexture(m_texture);
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
    if (m_window)
        SDL_DestroyWindow(m_window);
    if (m_initialised)
        SDL_Quit();
}

bool SdlWindow::open(int width, int height, int zoom, const Skin* skin, std::string* error)
{
    const char* hint = "; use --script FILE to run without one (SDL_VIDEODRIVER=offscreen opens a window nobody sees)";
    // Asked before SDL looks: it would try every driver, print what each one lacks and end on
    // one that draws nowhere.
    if (!getenv("SDL_VIDEODRIVER") && !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) {
        *error = std::string("no display: neither DISPLAY nor WAYLAND_DISPLAY is set") + hint;
        return false;
    }
    DriverAllocations quiet;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *error = std::string("cannot open a window (no display?): ") + SDL_GetError() + hint;
        return false;
    }
    m_initialised = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (isInvisibleDriver(driver) && !driverRequested(driver)) {
        *error = std::string("no display: SDL found only its '") + driver + "' video driver" + hint;
        return false;
    }
    m_width = width;
    m_height = height;
    m_skin = skin;
    // Pixels stay square and sharp when scaled up.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    const int logicalWidth = m_skin ? m_skin->image().width() : width;
    const int logicalHeight = m_skin ? m_skin->image().height() : height;
    if (zoom == 0) {
        SDL_Rect usable;
        const bool fits = SDL_GetDisplayUsableBounds(0, &usable) != 0
            || (logicalWidth * 2 <= usable.w && logicalHeight * 2 <= usable.h);
        zoom = fits ? 2 : 1;
    }
    m_zoom = zoom;
    m_window = SDL_CreateWindow("Nubesko emulator", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, logicalWidth * zoom,
                                logicalHeight * zoom, SDL_WINDOW_RESIZABLE);
    if (!m_window) {
        *error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    m_renderer = SDL_CreateRenderer(m_window, -1, 0);
    if (!m_renderer) {
        *error = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    // Mouse positions arrive in these coordinates too: the skin's picture, or the screen.
    SDL_RenderSetLogicalSize(m_renderer, logicalWidth, logicalHeight);
    m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!m_texture) {
        *error = std::string("cannot make the window's picture: ") + SDL_GetError();
        return false;
    }
    if (m_skin) {
        const QPixmap& image = m_skin->image();
        m_skinTexture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, image.width(),
                                          image.height());
        if (!m_skinTexture) {
            *error = std::string("cannot make the skin's picture: ") + SDL_GetError();
            return false;
        }
        SDL_UpdateTexture(m_skinTexture, nullptr, image.constBits(), image.bytesPerLine());
        SDL_SetTextureBlendMode(m_skinTexture, SDL_BLENDMODE_BLEND);
    }

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(m_window, &info) && info.subsystem == SDL_SYSWM_X11)
        m_descriptor = ConnectionNumber(info.info.x11.display);
    return true;
}

const char* SdlWindow::driverName() const
{
    const char* name = SDL_GetCurrentVideoDriver();
    return name ? name : "none";
}

void SdlWindow::setZoom(int zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    updateSize();
}

void SdlWindow::updateSize()
{
    DriverAllocations quiet;
    const int logicalWidth = m_skin ? m_skin->image().width() : m_width;
    const int logicalHeight = m_skin ? m_skin->image().height() : m_height;
    SDL_SetWindowSize(m_window, logicalWidth * m_zoom, logicalHeight * m_zoom);
    m_needsRepaint = true;
}

void SdlWindow::setTitle(const std::string& title)
{
    DriverAllocations quiet;
    SDL_SetWindowTitle(m_window, title.c_str());
}

bool SdlWindow::hasQueuedEvents()
{
    DriverAllocations quiet;
    SDL_PumpEvents();
    return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

bool SdlWindow::pumpEvents(const Handlers& handlers)
{
    bool any = false;
    SDL_Event event;
    auto next = [&] {
        DriverAllocations quiet;
        return SDL_PollEvent(&event) == 1;
    };
    while (!m_closed && next()) {
        any = true;
        switch (event.type) {
        case SDL_QUIT:
            m_closed = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                m_needsRepaint = true;
            break;
        case SDL_KEYDOWN: {
            WindowAction action;
            if (KeyMap::actionFor(event.key.keysym.sym, &action)) {
                if (!event.key.repeat || KeyMap::actionRepeats(action))
                    handlers.action(action);
            } else if (!event.key.repeat) {
                // Auto-repeat is left to the phone's own widgets, as on the phone.
                if (const PhoneKey* key = KeyMap::phoneKeyFor(event.key.keysym.sym))
                    handlers.key(*key);
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (m_skin && event.button.button == SDL_BUTTON_LEFT) {
                if (const Skin::Key* key = m_skin->keyAt(event.button.x, event.button.y)) {
                    m_pressedKey = int(key - m_skin->keys().data());
                    m_needsRepaint = true;
                    handlers.key(*key->key);
                }
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (m_pressedKey >= 0 && event.button.button == SDL_BUTTON_LEFT) {
                m_pressedKey = -1;
                m_needsRepaint = true;
            }
            break;
        default:
            break;
        }
    }
    return any;
}

void SdlWindow::present(const QPixmap& frame)
{
    DriverAllocations quiet;
    m_needsRepaint = false;
    if (frame.width() != m_width || frame.height() != m_height || !frame.constBits())
        return;
    // QRgb is 0xAARRGGBB in native order, which is what SDL calls ARGB8888.
    SDL_UpdateTexture(m_texture, nullptr, frame.constBits(), frame.bytesPerLine());
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    if (m_skin) {
        SDL_RenderCopy(m_renderer, m_skinTexture, nullptr, nullptr);
        const QRect& screen = m_skin->screenRect();
        SDL_Rect at { screen.left(), screen.top(), screen.width(), screen.height() };
        SDL_RenderCopy(m_renderer, m_texture, nullptr, &at);
        if (m_pressedKey >= 0 && m_pressedKey < int(m_skin->keys().size())) {
            const QRect& r = m_skin->keys()[size_t(m_pressedKey)].rect;
            SDL_Rect key { r.left(), r.top(), r.width(), r.height() };
            SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(m_renderer, 255, 255, 255, 96);
            SDL_RenderFillRect(m_renderer, &key);
        }
    } else {
        SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    }
    SDL_RenderPresent(m_renderer);
}
