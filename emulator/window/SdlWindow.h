#ifndef NUBESKO_EMU_SDLWINDOW_H
#define NUBESKO_EMU_SDLWINDOW_H

#include "window/WindowAction.h"

#include <functional>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct PhoneKey;
class QPixmap;
class Skin;

// The desktop window that shows the phone's screen, scaled up without smoothing, inside the
// skin's picture when there is one. It turns desktop key presses into phone keys and window
// commands (KeyMap) and clicks on the skin's keys into phone keys.
//
// It never waits: the event loop waits on displayDescriptor() together with everything else,
// and pumpEvents() is called when that descriptor is readable and before each wait (the
// display library may have read events into its own queue while drawing).
class SdlWindow
{
public:
    struct Handlers
    {
        // May run a nested loop (e.g. the settings screen), from which pumpEvents() is
        // called again.
        std::function<void(const PhoneKey&)> key;
        std::function<void(WindowAction)> action;
    };

    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // False with *error set to one line when there is no display or the window cannot be
    // made. Without a display SDL would fall back to a driver that draws nowhere; those
    // drivers are used only when SDL_VIDEODRIVER asks for one by name. `skin` may be null and
    // must outlive the window. A zoom of 0 is 2, or 1 where 2 would not fit the desktop.
    bool open(int width, int height, int zoom, const Skin* skin, std::string* error);

    void setZoom(int zoom);
    int zoom() const { return m_zoom; }
    void setTitle(const std::string& title);
    // The display connection's descriptor, readable when events arrive; -1 when the video
    // driver has none that can be watched (then the caller pumps at intervals).
    int displayDescriptor() const { return m_descriptor; }
    const char* driverName() const;

    // Handles the queued desktop events; returns whether there were any. Once the user has
    // closed the window it handles nothing more.
    bool pumpEvents(const Handlers& handlers);
    // Whether events are queued: reads what the display connection has into the queue.
    bool hasQueuedEvents();
    bool isClosed() const { return m_closed; }
    // Whether the window needs the frame again although the screen did not change (it was
    // exposed, resized or zoomed, or a skin key was pressed or released).
    bool needsRepaint() const { return m_needsRepaint; }
    void present(const QPixmap& frame);

private:
    void updateSize();

    SDL_Window* m_window { nullptr };
    SDL_Renderer* m_renderer { nullptr };
    SDL_Texture* m_texture { nullptr };
    SDL_Texture* m_skinTexture { nullptr };
    const Skin* m_skin { nullptr };
    int m_width { 0 };
    int m_height { 0 };
    int m_zoom { 1 };
    int m_descriptor { -1 };
    // The skin key under the mouse button, drawn pressed until the button is let go.
    int m_pressedKey { -1 };
    bool m_needsRepaint { true };
    bool m_closed { false };
    bool m_initialised { false };
};

#endif
