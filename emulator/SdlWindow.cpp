/*
 * Shows the composed frame in an SDL window and passes mapped key presses on. open() must succeed
 * before present() may draw, since the texture is made there with the frame's fixed size.
 * pumpEvents() is then called again and again, and records closing and exposure in flags that
 * outlast the call.
 */
#include "SdlWindow.h"

#include "KeyMap.h"
#include "PhoneKeys.h"

#include <qpixmap.h>

#include <SDL.h>

// Undoes open() in reverse, because the texture belongs to the renderer and the renderer to the
// window, and SDL_Quit() must come last. The checks cover an open() that stopped halfway and left
// its parts to be released here.
SdlWindow::~SdlWindow()
{
    if (m_texture)
        SDL_DestroyTexture(m_texture);
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
    if (m_window)
        SDL_DestroyWindow(m_window);
    if (m_initialised)
        SDL_Quit();
}

bool SdlWindow::open(int width, int height, int scale, std::string* error)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *error = std::string("cannot open a window (no display?): ") + SDL_GetError() + "; use --script FILE to run without one";
        return false;
    }
    m_initialised = true;
    m_width = width;
    m_height = height;
    // Pixels stay square and sharp when scaled up.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    m_window = SDL_CreateWindow("Nubesko emulator", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale,
                                height * scale, SDL_WINDOW_RESIZABLE);
    if (!m_window) {
        *error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    m_renderer = SDL_CreateRenderer(m_window, -1, 0);
    if (!m_renderer) {
        *error = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    // Drawing stays in phone pixels whatever the window's size; SDL scales it and keeps the
    // proportions.
    SDL_RenderSetLogicalSize(m_renderer, width, height);
    m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!m_texture) {
        *error = std::string("cannot make the window's picture: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool SdlWindow::pumpEvents(const std::function<void(const PhoneKey&)>& onKey)
{
    SDL_Event event;
    // m_closed is tested each time round because onKey may run a nested loop whose own
    // pumpEvents() took the quit event.
    while (!m_closed && SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            m_closed = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                m_needsRepaint = true;
            break;
        case SDL_KEYDOWN:
            // Auto-repeat is left to the phone's own widgets, as on the phone.
            if (!event.key.repeat) {
                if (const PhoneKey* key = KeyMap::phoneKeyFor(event.key.keysym.sym))
                    onKey(*key);
            }
            break;
        default:
            break;
        }
    }
    return !m_closed;
}

void SdlWindow::present(const QPixmap& frame)
{
    m_needsRepaint = false;
    // The texture was made for exactly this size, and SDL_UpdateTexture() would read beyond a
    // smaller frame.
    if (frame.width() != m_width || frame.height() != m_height || !frame.constBits())
        return;
    // QRgb is 0xAARRGGBB in native order, which is what SDL calls ARGB8888.
    SDL_UpdateTexture(m_texture, nullptr, frame.constBits(), frame.bytesPerLine());
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    // Black fills the bars left when the window's shape differs from the phone's.
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    SDL_RenderPresent(m_renderer);
}
