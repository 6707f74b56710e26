#include "window/SdlWindow.h"

#include "window/KeyMap.h"
#include "screen/PhoneKeys.h"
#include "window/Skin.h"

#include <qpixmap.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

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

// What an error about the display adds: the ways to go on without one.
const char* const kNoDisplayHint =
    "; use --script FILE to run without one (SDL_VIDEODRIVER=offscreen opens a window nobody sees)";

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

// The panel's text: a face with the Latin-1 letters the transcript uses ("·", "×"); the GUI's
// own built-in face has ASCII only.
const char* const kPanelFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kPanelFontSize = 15.0f;

// What a frame of the GUI draws and where its keys go, as one number: its vertices, indices
// and commands, the widget that has the keys and the requests (a focus asked for) that the
// next frame would carry out. A frame that only took a request draws what the one before did.
size_t frameHash(const ImDrawData& data)
{
    const ImGuiContext& gui = *ImGui::GetCurrentContext();
    const ImGuiIO& io = ImGui::GetIO();
    size_t hash = std::hash<int>()(data.CmdListsCount);
    auto mix = [&hash](const void* start, size_t size) {
        const size_t part = std::hash<std::string_view>()(std::string_view(static_cast<const char*>(start), size));
        hash ^= part + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
    };
    for (int i = 0; i < data.CmdListsCount; ++i) {
        const ImDrawList& list = *data.CmdLists[i];
        mix(list.VtxBuffer.Data, size_t(list.VtxBuffer.Size) * sizeof(ImDrawVert));
        mix(list.IdxBuffer.Data, size_t(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
        for (const ImDrawCmd& command : list.CmdBuffer) {
            mix(&command.ClipRect, sizeof command.ClipRect);
            mix(&command.TextureId, sizeof command.TextureId);
            mix(&command.VtxOffset, sizeof command.VtxOffset);
            mix(&command.IdxOffset, sizeof command.IdxOffset);
            mix(&command.ElemCount, sizeof command.ElemCount);
        }
    }
    const ImGuiID keys[] = { gui.ActiveId, gui.NavId, gui.NavNextActivateId, gui.NavActivateId,
                             ImGuiID(gui.NavAnyRequest), ImGuiID(gui.NavMoveSubmitted), ImGuiID(gui.OpenPopupStack.Size),
                             ImGuiID(io.WantTextInput), ImGuiID(io.WantCaptureKeyboard) };
    mix(keys, sizeof keys);
    return hash;
}

bool isWhole(double scale)
{
    return fabs(scale - floor(scale + 0.5)) < 1e-6;
}

} // namespace

SdlWindow::SdlWindow() = default;

SdlWindow::~SdlWindow()
{
    DriverAllocations quiet;
    if (m_guiStarted) {
        ImGui_ImplSDLRenderer_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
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

void SdlWindow::setPanel(int width, bool shown)
{
    m_panelWidth = width;
    m_minPanelWidth = width;
    m_panelShown = shown;
}

bool SdlWindow::shareOfDesktop(SDL_Rect* share, int* top, int* left, int* bottom, int* right) const
{
    SDL_Rect usable;
    const int display = m_window ? std::max(0, SDL_GetWindowDisplayIndex(m_window)) : 0;
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0)
        return false;
    // The window manager's frame, once it has put one on (none before the window is shown),
    // counts too, or a window's frame would lie over its neighbour's.
    *top = *left = *bottom = *right = 0;
    if (m_window && SDL_GetWindowBordersSize(m_window, top, left, bottom, right) != 0)
        *top = *left = *bottom = *right = 0;
    const int columns = std::max(1, m_columns);
    const int from = usable.x + int((long long)usable.w * m_column / columns);
    const int to = usable.x + int((long long)usable.w * (m_column + 1) / columns);
    *share = SDL_Rect { from, usable.y, to - from, usable.h };
    return true;
}

void SdlWindow::fitPanelWidth()
{
    SDL_Rect share;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (m_minPanelWidth <= 0 || !shareOfDesktop(&share, &top, &left, &bottom, &right))
        return;
    const int room = share.w - left - right;
    m_panelWidth = std::max(m_minPanelWidth, std::min(kMaxPanelWidth, room - logicalWidth() * m_zoom));
    m_panelHeight = share.h - top - bottom;
}

int SdlWindow::logicalWidth() const
{
    return m_skin ? m_skin->image().width() : m_width;
}

int SdlWindow::logicalHeight() const
{
    return m_skin ? m_skin->image().height() : m_height;
}

int SdlWindow::fitZoom() const
{
    // With the narrowest panel: the panel then takes the width that the zoom leaves.
    const int panel = m_panelShown ? m_minPanelWidth : 0;
    auto windowWidth = [this, panel](int zoom) { return logicalWidth() * zoom + panel; };
    SDL_Rect share;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!shareOfDesktop(&share, &top, &left, &bottom, &right))
        return 1;
    int zoom = 1;
    while (zoom < WindowSettings::kMaxZoom && windowWidth(zoom + 1) + left + right <= share.w
           && logicalHeight() * (zoom + 1) + top + bottom <= share.h)
        ++zoom;
    return zoom;
}

bool SdlWindow::open(int width, int height, int zoom, const Skin* skin, WindowRenderer renderer, const std::string& title,
                     std::string* error)
{
    // Asked before SDL looks: it would try every driver, print what each one lacks and end on
    // one that draws nowhere.
    if (!getenv("SDL_VIDEODRIVER") && !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) {
        *error = std::string("no display: neither DISPLAY nor WAYLAND_DISPLAY is set") + kNoDisplayHint;
        return false;
    }
    DriverAllocations quiet;
    if (!startVideo(renderer, error))
        return false;
    m_width = width;
    m_height = height;
    m_skin = skin;
    // Pixels stay square and sharp when scaled up.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    m_zoom = zoom == 0 ? fitZoom() : zoom;
    m_wantedZoom = m_zoom;
    m_scale = m_zoom;
    fitPanelWidth();
    if (!createPictures(renderer, title, error))
        return false;
    startPanelGui();

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(m_window, &info) && info.subsystem == SDL_SYSWM_X11)
        m_descriptor = ConnectionNumber(info.info.x11.display);
    return true;
}

bool SdlWindow::startVideo(WindowRenderer renderer, std::string* error)
{
    if (renderer == WindowRenderer::Software) {
        // Both, or SDL loads the GL stack anyway: the window's own framebuffer would be drawn
        // through an accelerated renderer, and choosing it probes GL with a hidden window.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // With one window system named and no driver asked for, only that system's driver is
    // tried: a display that does not answer is then said as such, not by the next driver's
    // complaint or by SDL settling for a driver that draws nowhere.
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    const bool hasX11 = x11 && *x11;
    const bool hasWayland = wayland && *wayland;
    const char* driverNamed = getenv("SDL_VIDEODRIVER");
    const bool oneSystem = !(driverNamed && *driverNamed) && hasX11 != hasWayland;
    if (oneSystem)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, hasX11 ? "x11" : "wayland", SDL_HINT_OVERRIDE);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (oneSystem)
            *error = std::string("cannot open the display ") + (hasX11 ? x11 : wayland) + " named by "
                + (hasX11 ? "DISPLAY" : "WAYLAND_DISPLAY") + ": " + SDL_GetError() + kNoDisplayHint;
        else
            *error = std::string("cannot open a window (no display?): ") + SDL_GetError() + kNoDisplayHint;
        return false;
    }
    m_initialised = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (isInvisibleDriver(driver) && !driverRequested(driver)) {
        *error = std::string("no display: SDL found only its '") + driver + "' video driver" + kNoDisplayHint;
        return false;
    }
    return true;
}

bool SdlWindow::createPictures(WindowRenderer renderer, const std::string& title, std::string* error)
{
    m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowWidth(m_zoom),
                                windowHeight(m_zoom), SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!m_window) {
        *error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    m_renderer = SDL_CreateRenderer(m_window, -1, renderer == WindowRenderer::Software ? SDL_RENDERER_SOFTWARE : 0);
    if (!m_renderer) {
        *error = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, m_width, m_height);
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
    return true;
}

void SdlWindow::startPanelGui()
{
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // The panel's layout is made anew each run; nothing is written to the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // A blinking cursor would need a frame every half second.
    io.ConfigInputTextCursorBlink = false;
    // A held key repeats as the desktop repeats it, each repeat a release and a press again
    // (offerToPanel), never by the GUI's own timer: frames come only with input, and the
    // timer would take the time since the last frame as the key held, so that a held Return
    // ran its command again in each frame laid out a while after the press (in every frame
    // of a slow machine, or at each move of the pointer).
    io.KeyRepeatDelay = std::numeric_limits<float>::max();
    if (access(kPanelFont, R_OK) == 0)
        io.Fonts->AddFontFromFileTTF(kPanelFont, kPanelFontSize);
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 0;
    ImGui_ImplSDL2_InitForSDLRenderer(m_window);
    ImGui_ImplSDLRenderer_Init(m_renderer);
    m_guiStarted = true;
}

void SdlWindow::show()
{
    DriverAllocations quiet;
    place();
    SDL_ShowWindow(m_window);
    m_needsRepaint = true;
}

void SdlWindow::place()
{
    SDL_Rect share;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!shareOfDesktop(&share, &top, &left, &bottom, &right))
        return;
    int width = 0, height = 0;
    SDL_GetWindowSize(m_window, &width, &height);
    const int x = m_column == 0 ? share.x + left : std::max(share.x + left, share.x + share.w - width - right);
    const int y = share.y + std::max(0, (share.h - height) / 2);
    SDL_SetWindowPosition(m_window, x, y);
}

void SdlWindow::setDesktopShare(int column, int columns)
{
    columns = std::max(1, columns);
    column = std::min(std::max(0, column), columns - 1);
    if (column == m_column && columns == m_columns)
        return;
    DriverAllocations quiet;
    m_column = column;
    m_columns = columns;
    m_zoom = std::min(m_wantedZoom, fitZoom());
    updateSize();
    place();
}

std::string SdlWindow::displayName()
{
    const char* driver = getenv("SDL_VIDEODRIVER");
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if (driver && *driver && strcmp(driver, "x11") != 0 && strcmp(driver, "wayland") != 0)
        return driver;
    if ((!driver || strcmp(driver, "wayland") != 0) && x11 && *x11)
        return std::string("x11 ") + x11;
    if (wayland && *wayland)
        return std::string("wayland ") + wayland;
    return "none";
}

const char* SdlWindow::driverName() const
{
    const char* name = SDL_GetCurrentVideoDriver();
    return name ? name : "none";
}

const char* SdlWindow::rendererName() const
{
    SDL_RendererInfo info;
    if (!m_renderer || SDL_GetRendererInfo(m_renderer, &info) != 0 || !info.name)
        return "none";
    return info.name;
}

void SdlWindow::setZoom(int zoom)
{
    m_wantedZoom = zoom;
    if (zoom == m_zoom && isWhole(m_scale) && int(m_scale) == zoom)
        return;
    m_zoom = zoom;
    updateSize();
}

void SdlWindow::setPanelShown(bool shown)
{
    if (shown == m_panelShown)
        return;
    m_panelShown = shown;
    m_panelInput = true;
    updateSize();
}

void SdlWindow::updateSize()
{
    DriverAllocations quiet;
    fitPanelWidth();
    SDL_SetWindowSize(m_window, windowWidth(m_zoom), windowHeight(m_zoom));
    updateScale();
    m_needsRepaint = true;
}

void SdlWindow::updateScale()
{
    int width = 0, height = 0;
    SDL_GetWindowSize(m_window, &width, &height);
    const double across = double(width - panelWidth()) / logicalWidth();
    const double down = double(height) / logicalHeight();
    // Never nothing: a window made narrower than its panel still shows a speck of the phone.
    m_scale = std::max(0.05, std::min(across, down));
    if (isWhole(m_scale))
        m_zoom = int(m_scale + 0.5);
}

void SdlWindow::setTitle(const std::string& title)
{
    DriverAllocations quiet;
    SDL_SetWindowTitle(m_window, title.c_str());
}

bool SdlWindow::hasQueuedEvents()
{
    if (m_heldKey)
        return true;
    DriverAllocations quiet;
    SDL_PumpEvents();
    return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

bool SdlWindow::screenPointUnderMouse(int* x, int* y) const
{
    if (m_mouseX < 0 || onPanel(m_mouseX))
        return false;
    const QRect screen = m_skin ? m_skin->screenRect() : QRect(0, 0, m_width, m_height);
    const int sx = int(floor(m_mouseX / m_scale)) - screen.left();
    const int sy = int(floor(m_mouseY / m_scale)) - screen.top();
    if (sx < 0 || sy < 0 || sx >= m_width || sy >= m_height)
        return false;
    *x = sx;
    *y = sy;
    return true;
}

bool SdlWindow::onPanel(int x) const
{
    return m_panelShown && x >= int(floor(logicalWidth() * m_scale));
}

void SdlWindow::feedPanel(const SDL_Event& event)
{
    DriverAllocations quiet;
    ImGui_ImplSDL2_ProcessEvent(&event);
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        // The modifiers as they were at this key, not as the keyboard stands when the queue
        // is read: ctrl+a read after ctrl was let go would be a plain 'a'.
        ImGuiIO& io = ImGui::GetIO();
        const Uint16 mod = event.key.keysym.mod;
        io.KeyCtrl = (mod & KMOD_CTRL) != 0;
        io.KeyShift = (mod & KMOD_SHIFT) != 0;
        io.KeyAlt = (mod & KMOD_ALT) != 0;
        io.KeySuper = (mod & KMOD_GUI) != 0;
    }
    m_panelInput = true;
    m_needsRepaint = true;
}

bool SdlWindow::pumpEvents(const Handlers& handlers)
{
    bool any = false;
    // The press of a held key, kept back from the last pump so that the GUI saw the key up
    // for one frame first.
    if (m_heldKey) {
        const std::unique_ptr<SDL_Event> press = std::move(m_heldKey);
        feedPanel(*press);
        return true;
    }
    SDL_Event event;
    auto next = [&] {
        DriverAllocations quiet;
        return SDL_PollEvent(&event) == 1;
    };
    while (!m_closed && next()) {
        any = true;
        bool stopAfter = false;
        const bool panelWantsKeys = offerToPanel(event, &stopAfter);
        if (handleEvent(event, panelWantsKeys, handlers))
            stopAfter = true;
        if (stopAfter)
            break;
    }
    return any;
}

bool SdlWindow::offerToPanel(const SDL_Event& event, bool* stopAfter)
{
    // The panel's GUI sees every event but those of the phone's side, which would only make it
    // lay out a frame for nothing: what it wants (a text field's keys, clicks on its widgets)
    // is then not the phone's.
    if (!m_panelShown || !m_guiStarted)
        return false;
    const ImGuiIO& io = ImGui::GetIO();
    const bool panelWantsKeys = io.WantCaptureKeyboard || io.WantTextInput;
    bool forPanel = false;
    switch (event.type) {
    case SDL_MOUSEMOTION: {
        const bool on = onPanel(event.motion.x);
        forPanel = on || m_mouseOnPanel;
        m_mouseOnPanel = on;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // A click on the phone is the GUI's too while a text field has the keys: it takes them
        // away from the field.
        forPanel = onPanel(event.button.x) || io.WantCaptureMouse || panelWantsKeys;
        break;
    case SDL_MOUSEWHEEL:
        forPanel = m_mouseOnPanel;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
        forPanel = panelWantsKeys;
        break;
    default:
        forPanel = event.type == SDL_WINDOWEVENT;
        break;
    }
    if (!forPanel)
        return panelWantsKeys;
    // The GUI of this version keeps only whether each key and button is down when a frame
    // begins: a press and its release read in one go would never be seen, nor would a held
    // key's repeats, which come without releases. So the GUI gets one change of a key or button
    // per frame: the pump stops after it and the caller lays out a frame before pumping again;
    // a repeat is a release, a frame, and a press again.
    const bool change = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_MOUSEBUTTONDOWN
        || event.type == SDL_MOUSEBUTTONUP;
    if (event.type == SDL_KEYDOWN && event.key.repeat) {
        SDL_Event release = event;
        release.type = SDL_KEYUP;
        release.key.type = SDL_KEYUP;
        release.key.state = SDL_RELEASED;
        release.key.repeat = 0;
        feedPanel(release);
        m_heldKey.reset(new SDL_Event(event));
    } else {
        feedPanel(event);
    }
    *stopAfter = change;
    return panelWantsKeys;
}

bool SdlWindow::handleEvent(const SDL_Event& event, bool panelWantsKeys, const Handlers& handlers)
{
    switch (event.type) {
    case SDL_QUIT:
        m_closed = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            updateScale();
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            m_needsRepaint = true;
        break;
    case SDL_KEYDOWN: {
        if (panelWantsKeys)
            break;
        WindowAction action;
        if (KeyMap::actionFor(event.key.keysym.sym, &action)) {
            if (!event.key.repeat || KeyMap::actionRepeats(action))
                handlers.action(action);
            // The action may give the keys to the panel (F10), which a frame shows before the
            // next key is routed.
            return true;
        }
        // Auto-repeat is left to the phone's own widgets, as on the phone.
        if (!event.key.repeat) {
            if (const PhoneKey* key = KeyMap::phoneKeyFor(event.key.keysym.sym)) {
                handlers.key(*key);
                // What the key set off (the paints it asked for) is delivered before the next
                // event is read, as a script delivers it before its next line: a screenshot key
                // read in the same go would otherwise take the screen as it was before.
                return true;
            }
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (!onPanel(event.button.x) && m_skin && event.button.button == SDL_BUTTON_LEFT) {
            // The click map follows the scale shown, whole or not.
            const int x = int(floor(event.button.x / m_scale));
            const int y = int(floor(event.button.y / m_scale));
            if (const Skin::Key* key = m_skin->keyAt(x, y)) {
                m_pressedKey = int(key - m_skin->keys().data());
                m_needsRepaint = true;
                handlers.key(*key->key);
                return true;
            }
        }
        break;
    case SDL_MOUSEMOTION:
        m_mouseX = event.motion.x;
        m_mouseY = event.motion.y;
        // The pixel under the mouse is shown while the diagnostics are on.
        if (m_trackMouse && !onPanel(event.motion.x))
            m_needsRepaint = true;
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
    return false;
}

void SdlWindow::present(const QPixmap& frame, const std::function<void()>& buildPanel)
{
    DriverAllocations quiet;
    m_needsRepaint = false;
    if (frame.width() != m_width || frame.height() != m_height || !frame.constBits())
        return;
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(m_window, &windowWidth, &windowHeight);
    const ImDrawData* panel = nullptr;
    if (m_panelShown && m_guiStarted && buildPanel) {
        // The GUI settles over frames: a click is seen by one frame and shown by the next, a
        // combo box opens a frame after that, a scroll asked for lands in the frame after the
        // asking. So frames are laid out until one draws what the one before it drew, and
        // only that one is shown; a frame that draws what the last shown one did settles at
        // once, so an unchanged panel costs one layout.
        m_panelInput = false;
        m_panelFrames = 0;
        for (int frame = 0; frame < kMaxPanelFrames; ++frame) {
            ImGui_ImplSDLRenderer_NewFrame();
            ImGui_ImplSDL2_NewFrame();
            ImGui::NewFrame();
            const float left = float(floor(logicalWidth() * m_scale));
            ImGui::SetNextWindowPos(ImVec2(left, 0));
            ImGui::SetNextWindowSize(ImVec2(float(windowWidth) - left, float(windowHeight)));
            buildPanel();
            ImGui::Render();
            ++m_panelFrames;
            const size_t drawn = frameHash(*ImGui::GetDrawData());
            const bool settled = drawn == m_panelDrawn;
            m_panelDrawn = drawn;
            if (settled)
                break;
        }
        panel = ImGui::GetDrawData();
    }
    // QRgb is 0xAARRGGBB in native order, which is what SDL calls ARGB8888.
    SDL_UpdateTexture(m_texture, nullptr, frame.constBits(), frame.bytesPerLine());
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    auto scaled = [this](int x, int y, int w, int h) {
        const int left = int(floor(x * m_scale)), top = int(floor(y * m_scale));
        return SDL_Rect { left, top, int(floor((x + w) * m_scale)) - left, int(floor((y + h) * m_scale)) - top };
    };
    if (m_skin) {
        const SDL_Rect phone = scaled(0, 0, logicalWidth(), logicalHeight());
        SDL_RenderCopy(m_renderer, m_skinTexture, nullptr, &phone);
        const QRect& screen = m_skin->screenRect();
        const SDL_Rect at = scaled(screen.left(), screen.top(), screen.width(), screen.height());
        SDL_RenderCopy(m_renderer, m_texture, nullptr, &at);
        if (m_pressedKey >= 0 && m_pressedKey < int(m_skin->keys().size())) {
            const QRect& r = m_skin->keys()[size_t(m_pressedKey)].rect;
            const SDL_Rect key = scaled(r.left(), r.top(), r.width(), r.height());
            SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(m_renderer, 255, 255, 255, 96);
            SDL_RenderFillRect(m_renderer, &key);
        }
    } else {
        const SDL_Rect at = scaled(0, 0, m_width, m_height);
        SDL_RenderCopy(m_renderer, m_texture, nullptr, &at);
    }
    // The screen's own rectangle in the window, where the overlay's pixels lie.
    const QRect screen = m_skin ? m_skin->screenRect() : QRect(0, 0, m_width, m_height);
    auto onScreen = [&](const QRect& r) {
        return scaled(screen.left() + r.left(), screen.top() + r.top(), r.width(), r.height());
    };
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    if (m_overlay.covered) {
        // Another application's screen: the idle screen dimmed under it, a window on top.
        const SDL_Rect all = onScreen(QRect(0, 0, m_width, m_height));
        SDL_SetRenderDrawColor(m_renderer, 20, 24, 32, 200);
        SDL_RenderFillRect(m_renderer, &all);
        const SDL_Rect window = onScreen(QRect(m_width / 8, m_height / 6, m_width * 3 / 4, m_height * 2 / 3));
        SDL_SetRenderDrawColor(m_renderer, 70, 80, 100, 255);
        SDL_RenderFillRect(m_renderer, &window);
        const SDL_Rect bar = onScreen(QRect(m_width / 8, m_height / 6, m_width * 3 / 4, std::max(1, m_height / 16)));
        SDL_SetRenderDrawColor(m_renderer, 110, 130, 170, 255);
        SDL_RenderFillRect(m_renderer, &bar);
    }
    for (const QRect& r : m_overlay.repainted) {
        const SDL_Rect area = onScreen(r);
        SDL_SetRenderDrawColor(m_renderer, 255, 0, 200, 70);
        SDL_RenderFillRect(m_renderer, &area);
        SDL_SetRenderDrawColor(m_renderer, 255, 0, 200, 220);
        SDL_RenderDrawRect(m_renderer, &area);
    }
    if (m_overlay.outline && m_overlay.plugin.isValid()) {
        const SDL_Rect area = onScreen(m_overlay.plugin);
        SDL_SetRenderDrawColor(m_renderer, 0, 255, 120, 255);
        SDL_RenderDrawRect(m_renderer, &area);
    }
    if (panel)
        ImGui_ImplSDLRenderer_RenderDrawData(const_cast<ImDrawData*>(panel));
    SDL_RenderPresent(m_renderer);
}

bool SdlWindow::capture(QPixmap* picture, std::string* error)
{
    DriverAllocations quiet;
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(m_renderer, &width, &height) != 0 || width <= 0 || height <= 0) {
        *error = std::string("cannot read the window: ") + SDL_GetError();
        return false;
    }
    QPixmap shot(width, height);
    if (!shot.bits()
        || SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot.bits(), shot.bytesPerLine()) != 0) {
        *error = std::string("cannot read the window: ") + SDL_GetError();
        return false;
    }
    // The window holds no transparency: what it shows is opaque.
    QRgb* pixels = shot.bits();
    for (int i = 0; i < width * height; ++i)
        pixels[i] |= 0xff000000u;
    *picture = shot;
    return true;
}
