// The cairo peer: image surfaces for the wallpaper's region, the background and the picture,
// composed with cairo's OVER from the PNG files as cairo decodes them, the update line drawn
// with its shadow through cairo's text API, and the paint a SOURCE copy of the exposed
// rectangle into a surface standing for the window's store, as a draw handler does.

#include "peers.h"

#include <cairo.h>

#include <cstdint>
#include <cstring>

namespace {

class CairoPeer : public Peer
{
public:
    ~CairoPeer() override { release(); }

    bool prepare(int w, int h, const std::string& dir, std::string* error) override
    {
        release();
        m_weatherPath = dir + "/weather.png";
        m_overlayPath = dir + "/back.png";
        m_wallpaper = cairo_image_surface_create_from_png((dir + "/wallpaper.png").c_str());
        if (cairo_surface_status(m_wallpaper) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(m_wallpaper) != w
            || cairo_image_surface_get_height(m_wallpaper) != h) {
            *error = "cairo: cannot load " + dir + "/wallpaper.png";
            return false;
        }
        m_background = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        m_picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        m_store = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        m_face = cairo_toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        m_width = w;
        m_height = h;

        // As for Qt 5: the largest size from 14 pixels down whose line fits the band, once.
        cairo_t* cr = cairo_create(m_picture);
        cairo_set_font_face(cr, m_face);
        for (int size = 14; size >= 6; --size) {
            cairo_set_font_size(cr, size);
            cairo_font_extents_t font {};
            cairo_text_extents_t text {};
            cairo_font_extents(cr, &font);
            cairo_text_extents(cr, kPeerUpdateLine, &text);
            if (font.height <= 14 && text.x_advance <= w - 8) {
                m_fontSize = size;
                m_baseline = h - 14 + int((14 - font.height) / 2 + font.ascent);
                break;
            }
        }
        cairo_destroy(cr);

        refreshBackground();
        cairo_surface_flush(m_store);
        const unsigned char* data = cairo_image_surface_get_data(m_store);
        uint32_t sun = 0;
        std::memcpy(&sun, data + (h * 45 / 100) * cairo_image_surface_get_stride(m_store) + (w * 3 / 10) * 4, 4);
        if (sun != 0xffffc800u) {
            *error = "cairo: the refresh did not paint the picture";
            return false;
        }
        return true;
    }

    void run(PeerOperation operation, int x, int y, int w, int h) override
    {
        switch (operation) {
        case PeerOperation::Paint:
            paint(x, y, w, h);
            break;
        case PeerOperation::RefreshPicture:
            refreshPicture();
            break;
        case PeerOperation::RefreshBackground:
            refreshBackground();
            break;
        }
    }

private:
    static void over(cairo_t* cr, const std::string& path)
    {
        cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_paint(cr);
        cairo_surface_destroy(image);
    }

    // `target` made a copy of `base` with the PNG at `path` laid over it; the context is left
    // drawing over, for more on top, and is the caller's to destroy.
    static cairo_t* layered(cairo_surface_t* target, cairo_surface_t* base, const std::string& path)
    {
        cairo_t* cr = cairo_create(target);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, base, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        over(cr, path);
        return cr;
    }

    void refreshBackground()
    {
        cairo_destroy(layered(m_background, m_wallpaper, m_overlayPath));
        refreshPicture();
    }

    void refreshPicture()
    {
        cairo_t* cr = layered(m_picture, m_background, m_weatherPath);
        cairo_set_font_face(cr, m_face);
        cairo_set_font_size(cr, m_fontSize);
        cairo_set_source_rgb(cr, 168 / 255.0, 168 / 255.0, 168 / 255.0);
        cairo_move_to(cr, 4 + 1, m_baseline + 1);
        cairo_show_text(cr, kPeerUpdateLine);
        cairo_set_source_rgb(cr, 20 / 255.0, 20 / 255.0, 20 / 255.0);
        cairo_move_to(cr, 4, m_baseline);
        cairo_show_text(cr, kPeerUpdateLine);
        cairo_destroy(cr);
        paint(0, 0, m_width, m_height);
    }

    void paint(int x, int y, int w, int h)
    {
        cairo_t* cr = cairo_create(m_store);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, m_picture, 0, 0);
        cairo_rectangle(cr, x, y, w, h);
        cairo_fill(cr);
        cairo_destroy(cr);
    }

    void release()
    {
        for (cairo_surface_t** s : { &m_wallpaper, &m_background, &m_picture, &m_store }) {
            if (*s)
                cairo_surface_destroy(*s);
            *s = nullptr;
        }
        if (m_face)
            cairo_font_face_destroy(m_face);
        m_face = nullptr;
    }

    std::string m_weatherPath;
    std::string m_overlayPath;
    cairo_surface_t* m_wallpaper { nullptr };
    cairo_surface_t* m_background { nullptr };
    cairo_surface_t* m_picture { nullptr };
    cairo_surface_t* m_store { nullptr };
    cairo_font_face_t* m_face { nullptr };
    int m_width { 0 };
    int m_height { 0 };
    int m_fontSize { 14 };
    int m_baseline { 0 };
};

} // namespace

std::unique_ptr<Peer> makeCairoPeer()
{
    return std::make_unique<CairoPeer>();
}
