#ifndef NUBESKO_EMU_SDLWINDOW_H
#define NUBESKO_EMU_SDLWINDOW_H

#include "window/WindowSettings.h"

#include <qrect.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Rect;
union SDL_Event;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;
struct PhoneKey;
class QPixmap;
class Skin;

// The desktop window that shows the phone's screen, scaled up without smoothing, inside the
// skin's picture when there is one, and the side panel to its right when it is shown. It turns
// desktop key presses into phone keys and window commands (KeyMap) and clicks on the skin's
// keys into phone keys; what falls on the panel goes to the panel's GUI (Dear ImGui) instead.
//
// It never waits: the event loop waits on displayDescriptor() together with everything else,
// and pumpEvents() is called when that descriptor is readable and before each wait (the
// display library may have read events into its own queue while drawing).
//
// The phone is drawn at the scale the window's size gives: a whole zoom as the window opens
// and after + and -, any scale after the user resizes the window freehand. shownScale() is
// that scale, and the clicks are mapped back through it.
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

    SdlWindow();
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // The panel's narrowest width in the window's pixels, and whether it starts shown; before
    // open(). The panel takes the width the window's share of the desktop leaves beside the
    // phone at its zoom, up to kMaxPanelWidth.
    void setPanel(int width, bool shown);
    static constexpr int kMaxPanelWidth = 1100;

    // False with *error set to one line when there is no display or the window cannot be
    // made. Without a display SDL would fall back to a driver that draws nowhere; those
    // drivers are used only when SDL_VIDEODRIVER asks for one by name. `skin` may be null and
    // must outlive the window. A zoom of 0 is the largest whole one whose window fits the
    // desktop's usable area (fitZoom()). The window is made hidden: show() places it.
    bool open(int width, int height, int zoom, const Skin* skin, WindowRenderer renderer, const std::string& title,
              std::string* error);
    // Shows the window at its share of the desktop's usable area.
    void show();
    // The desktop's usable area split into `columns` side by side, one for each emulator's
    // window on this display, and this window's the `column`th (from 0, left to right): the
    // window keeps to it, its zoom and panel made to fit, the first column's at its left edge,
    // the others' at their right. Called again when another window comes or goes, it gives way
    // or takes the width back (the zoom last asked for, as far as the share holds it).
    void setDesktopShare(int column, int columns);
    int desktopColumns() const { return m_columns; }
    // Which display the window is on, as the note beside the socket names it: the windows of
    // one display share its desktop ("x11 :0", "wayland wayland-0", or the driver SDL is told).
    static std::string displayName();

    void setZoom(int zoom);
    int zoom() const { return m_zoom; }
    // The largest whole zoom whose window, panel included, fits the desktop's usable area;
    // at least 1.
    int fitZoom() const;
    // The scale the phone is drawn at now.
    double shownScale() const { return m_scale; }
    void setPanelShown(bool shown);
    bool isPanelShown() const { return m_panelShown; }
    void setTitle(const std::string& title);
    // The display connection's descriptor, readable when events arrive; -1 when the video
    // driver has none that can be watched (then the caller pumps at intervals).
    int displayDescriptor() const { return m_descriptor; }
    const char* driverName() const;
    // What draws the window: "software", or the accelerated renderer's name ("opengl", …).
    const char* rendererName() const;

    // Handles the queued desktop events; returns whether there were any. Once the user has
    // closed the window it handles nothing more.
    bool pumpEvents(const Handlers& handlers);
    // Whether events are queued: reads what the display connection has into the queue.
    bool hasQueuedEvents();
    bool isClosed() const { return m_closed; }
    // Whether the window needs the frame again although the screen did not change (it was
    // exposed, resized or zoomed, a skin key was pressed or released, or the panel had input).
    bool needsRepaint() const { return m_needsRepaint; }
    void setNeedsRepaint() { m_needsRepaint = true; }
    // Draws the screen, and the panel through `buildPanel` (Dear ImGui calls that lay it out
    // in one frame of its own; it must not run a nested loop). The panel is laid out until it
    // settles (a frame draws what the one before drew), at most kMaxPanelFrames times, so
    // that what is shown is never a frame behind the input or the state.
    void present(const QPixmap& frame, const std::function<void()>& buildPanel);
    // Drawn over the phone's screen in the window only (never in the framebuffer, so
    // screenshots stay what the phone shows), in the screen's pixels: the areas repainted
    // since the last frame, the plug-in's rectangle outlined, and while another application
    // is in front a covering screen over it all.
    struct Overlay
    {
        std::vector<QRect> repainted;
        bool outline { false };
        QRect plugin;
        bool covered { false };
    };
    void setOverlay(const Overlay& overlay) { m_overlay = overlay; m_needsRepaint = true; }
    // The screen's pixel under the mouse, or false when the mouse is not over the screen.
    bool screenPointUnderMouse(int* x, int* y) const;
    // Whether a move of the mouse over the phone asks for a frame (the pixel under it shown).
    void setTrackMouse(bool track) { m_trackMouse = track; }
    // How many layouts the last present() took.
    int panelFrames() const { return m_panelFrames; }
    static constexpr int kMaxPanelFrames = 8;
    // The whole window as it was last drawn, the panel included.
    bool capture(QPixmap* picture, std::string* error);

private:
    // The steps of open(): SDL's video with the renderer's hints, the window and its pictures,
    // the panel's GUI.
    bool startVideo(WindowRenderer renderer, std::string* error);
    bool createPictures(WindowRenderer renderer, const std::string& title, std::string* error);
    void startPanelGui();
    // The steps of pumpEvents() for one event: the panel's GUI gets what is its (true when a
    // field of it has the keys; *stopAfter when the pump must end for a frame first), then
    // the window and the phone what is theirs (true after a window action or a phone key,
    // which end the pump too).
    bool offerToPanel(const SDL_Event& event, bool* stopAfter);
    bool handleEvent(const SDL_Event& event, bool panelWantsKeys, const Handlers& handlers);
    void updateSize();
    // This window's share of the desktop's usable area, its frame left out; false without one.
    bool shareOfDesktop(SDL_Rect* share, int* top, int* left, int* bottom, int* right) const;
    void place();
    void fitPanelWidth();
    void updateScale();
    int logicalWidth() const;
    int logicalHeight() const;
    int panelWidth() const { return m_panelShown ? m_panelWidth : 0; }
    // The window's size at a whole zoom.
    int windowWidth(int zoom) const { return logicalWidth() * zoom + panelWidth(); }
    // With the panel shown, the window is as tall as the desktop lets it be: the panel's
    // sections need the height more than the phone does.
    int windowHeight(int zoom) const { return std::max(logicalHeight() * zoom, m_panelShown ? m_panelHeight : 0); }
    // Whether a mouse event at x (window pixels) is the panel's.
    bool onPanel(int x) const;
    // Hands one event to the panel's GUI.
    void feedPanel(const SDL_Event& event);

    SDL_Window* m_window { nullptr };
    SDL_Renderer* m_renderer { nullptr };
    SDL_Texture* m_texture { nullptr };
    SDL_Texture* m_skinTexture { nullptr };
    const Skin* m_skin { nullptr };
    int m_width { 0 };
    int m_height { 0 };
    int m_zoom { 1 };
    double m_scale { 1 };
    int m_panelWidth { 0 };
    int m_minPanelWidth { 0 };
    int m_panelHeight { 0 };
    int m_column { 0 };
    int m_columns { 1 };
    // The zoom last asked for (at the start, or by setZoom()), which a narrower share may
    // not hold for now.
    int m_wantedZoom { 1 };
    bool m_panelShown { false };
    // Whether the panel's GUI has seen input since its last frame, and whether the mouse was
    // over it (moving off it must take its hover away).
    bool m_panelInput { true };
    bool m_mouseOnPanel { false };
    // A held key's repeat, handed to the GUI after a frame that saw the key up.
    std::unique_ptr<SDL_Event> m_heldKey;
    Overlay m_overlay;
    bool m_trackMouse { false };
    int m_mouseX { -1 };
    int m_mouseY { -1 };
    // What the panel's last frame drew (frameHash), and how many layouts it took.
    size_t m_panelDrawn { 0 };
    int m_panelFrames { 0 };
    bool m_guiStarted { false };
    int m_descriptor { -1 };
    // The skin key under the mouse button, drawn pressed until the button is let go.
    int m_pressedKey { -1 };
    bool m_needsRepaint { true };
    bool m_closed { false };
    bool m_initialised { false };
};

#endif
