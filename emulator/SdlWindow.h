#ifndef NUBESKO_EMU_SDLWINDOW_H
#define NUBESKO_EMU_SDLWINDOW_H

#include <functional>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct PhoneKey;
class QPixmap;

// The desktop window that shows the phone's screen, scaled up without smoothing, and turns
// desktop key presses into phone keys (KeyMap). Driven from the event loop's idle handler:
// pumpEvents() never blocks.
class SdlWindow
{
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // False with *error set to one line when there is no display or the window cannot be made.
    bool open(int width, int height, int scale, std::string* error);

    // Handles the queued desktop events: a mapped key press calls onKey (which may run a
    // nested loop, e.g. the settings screen, from which pumpEvents() is called again). Returns
    // false once the user closed the window.
    bool pumpEvents(const std::function<void(const PhoneKey&)>& onKey);
    // Whether the window needs the frame again although the screen did not change (it was
    // exposed or resized).
    bool needsRepaint() const { return m_needsRepaint; }
    void present(const QPixmap& frame);

private:
    SDL_Window* m_window { nullptr };
    SDL_Renderer* m_renderer { nullptr };
    SDL_Texture* m_texture { nullptr };
    int m_width { 0 };
    int m_height { 0 };
    bool m_needsRepaint { true };
    bool m_closed { false };
    bool m_initialised { false };
};

#endif
