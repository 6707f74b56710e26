#include "screen/Recorder.h"

#include "system/InputFile.h"

#include <gif_lib.h>

#include <string.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// GIF delays are in hundredths of a second. Browsers show delays under 2 as 10, so 2 is the
// shortest that plays as written; 65535 is the format's longest.
constexpr long long kMinDelayCs = 2;
constexpr long long kMaxDelayCs = 65535;
constexpr long long kLastFrameMinMs = 1000;

std::string gifError(int code)
{
    const char* text = GifErrorString(code);
    return text ? text : "unknown error";
}

// The smallest rectangle holding every pixel that differs; false when none does.
bool changedArea(const QPixmap& a, const QPixmap& b, int* left, int* top, int* right, int* bottom)
{
    const QRgb* pa = a.constBits();
    const QRgb* pb = b.constBits();
    const int w = a.width(), h = a.height();
    *left = w;
    *top = h;
    *right = -1;
    *bottom = -1;
    for (int y = 0; y < h; ++y) {
        const QRgb* ra = pa + size_t(y) * size_t(w);
        const QRgb* rb = pb + size_t(y) * size_t(w);
        if (memcmp(ra, rb, size_t(w) * sizeof(QRgb)) == 0)
            continue;
        *top = std::min(*top, y);
        *bottom = y;
        for (int x = 0; x < w; ++x) {
            if (ra[x] != rb[x]) {
                *left = std::min(*left, x);
                *right = std::max(*right, x);
            }
        }
    }
    return *right >= 0;
}

// A picture of at most 256 colours keeps them exactly; the quantizer, which works on 5 bits per
// channel, would band a smooth sky that needs no reduction at all.
bool exactPalette(const std::vector<GifByteType>& red, const std::vector<GifByteType>& green,
                  const std::vector<GifByteType>& blue, std::vector<GifByteType>* indices, GifColorType* palette)
{
    std::unordered_map<unsigned, GifByteType> seen;
    for (size_t i = 0; i < red.size(); ++i) {
        const unsigned key = unsigned(red[i]) << 16 | unsigned(green[i]) << 8 | blue[i];
        auto it = seen.find(key);
        if (it == seen.end()) {
            if (seen.size() == 256)
                return false;
            const GifByteType index = GifByteType(seen.size());
            palette[index] = GifColorType { red[i], green[i], blue[i] };
            it = seen.emplace(key, index).first;
        }
        (*indices)[i] = it->second;
    }
    return true;
}

} // namespace

Recorder::~Recorder()
{
    std::string ignored;
    if (m_gif)
        finish(m_pendingTime, &ignored);
}

bool Recorder::open(const std::string& path, int width, int height, int speed, std::string* error)
{
    if (!m_file.open(path, error)) {
        *error = "cannot write the recording " + error->substr(strlen("cannot write "));
        return false;
    }
    int code = 0;
    m_gif = EGifOpen(this, &Recorder::writeBytes, &code);
    if (!m_gif) {
        m_file.discard();
        *error = "cannot write the recording " + path + ": " + gifError(code);
        return false;
    }
    m_path = path;
    m_width = width;
    m_height = height;
    m_speed = std::max(1, speed);
    EGifSetGifVersion(m_gif, true);
    if (EGifPutScreenDesc(m_gif, width, height, 8, 0, nullptr) != GIF_OK) {
        *error = "cannot write the recording " + path + ": " + failure(m_gif->Error);
        EGifCloseFile(m_gif, &code);
        m_gif = nullptr;
        m_file.discard();
        return false;
    }
    // The application extension that makes players loop the animation for ever.
    static const GifByteType loop[] = { 1, 0, 0 };
    if (EGifPutExtensionLeader(m_gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK
        || EGifPutExtensionBlock(m_gif, 11, "NETSCAPE2.0") != GIF_OK || EGifPutExtensionBlock(m_gif, 3, loop) != GIF_OK
        || EGifPutExtensionTrailer(m_gif) != GIF_OK) {
        *error = "cannot write the recording " + path + ": " + failure(m_gif->Error);
        EGifCloseFile(m_gif, &code);
        m_gif = nullptr;
        m_file.discard();
        return false;
    }
    return true;
}

void Recorder::addFrame(const QPixmap& frame, long long timeMs)
{
    if (!m_gif || frame.width() != m_width || frame.height() != m_height || !frame.constBits())
        return;
    if (m_hasPending) {
        int l, t, r, b;
        if (!changedArea(m_pending, frame, &l, &t, &r, &b))
            return;
        if (timeMs > m_pendingTime && !writePending(timeMs))
            m_failed = true;
    }
    // A copy that shares pixels until the screen changes them.
    m_pending = frame;
    m_pendingTime = timeMs;
    m_hasPending = true;
}

bool Recorder::writePending(long long untilMs)
{
    const long long shownMs = (untilMs - m_pendingTime) / m_speed;
    const GraphicsControlBlock control { DISPOSE_DO_NOT, false,
                                         int(std::min(kMaxDelayCs, std::max(kMinDelayCs, (shownMs + 5) / 10))),
                                         NO_TRANSPARENT_COLOR };
    int left = 0, top = 0, right = m_width - 1, bottom = m_height - 1;
    if (m_written > 0 && !changedArea(m_shown, m_pending, &left, &top, &right, &bottom)) {
        // Nothing changed since the last frame written (only a picture in between that was
        // replaced): one pixel carries the delay.
        left = right = top = bottom = 0;
    }
    const int w = right - left + 1, h = bottom - top + 1;
    const size_t count = size_t(w) * size_t(h);
    std::vector<GifByteType> red(count), green(count), blue(count), indices(count);
    const QRgb* pixels = m_pending.constBits();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb p = pixels[size_t(top + y) * size_t(m_width) + size_t(left + x)];
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            red[i] = GifByteType(qRed(p));
            green[i] = GifByteType(qGreen(p));
            blue[i] = GifByteType(qBlue(p));
        }
    }
    GifColorType palette[256] = {};
    if (!exactPalette(red, green, blue, &indices, palette)) {
        int colours = 256;
        if (GifQuantizeBuffer(unsigned(w), unsigned(h), &colours, red.data(), green.data(), blue.data(), indices.data(), palette)
            != GIF_OK)
            return false;
    }
    ColorMapObject* map = GifMakeMapObject(256, palette);
    if (!map)
        return false;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    bool ok = EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK
        && EGifPutImageDesc(m_gif, left, top, w, h, false, map) == GIF_OK;
    for (int y = 0; ok && y < h; ++y)
        ok = EGifPutLine(m_gif, indices.data() + size_t(y) * size_t(w), w) == GIF_OK;
    GifFreeMapObject(map);
    if (ok) {
        m_shown = m_pending;
        ++m_written;
    }
    return ok;
}

bool Recorder::finish(long long timeMs, std::string* error)
{
    if (!m_gif)
        return true;
    if (m_hasPending) {
        const long long until = std::max(timeMs, m_pendingTime + kLastFrameMinMs * m_speed);
        if (!writePending(until))
            m_failed = true;
        m_hasPending = false;
    }
    int code = 0;
    const int closed = EGifCloseFile(m_gif, &code);
    m_gif = nullptr;
    // The file's own failure (a full disk) says more than the library's "failed to write".
    std::string written;
    if (closed == GIF_OK && !m_failed) {
        if (m_file.commit(&written))
            return true;
    } else {
        // A write of ours that failed (a full disk) is said in the file's own words.
        if (m_file.write("", 0, &written))
            written.clear();
        m_file.discard();
    }
    if (!written.empty())
        *error = "cannot write the recording " + written.substr(strlen("cannot write "));
    else
        *error = "cannot write the recording " + m_path + (closed != GIF_OK ? ": " + gifError(code) : std::string());
    return false;
}

// The library's words for a failure, unless the file's own (a full disk) say more.
std::string Recorder::failure(int gifCode) const
{
    return m_file.failedErrno() ? describeWriteError(m_file.failedErrno()) : gifError(gifCode);
}

// giflib's output: into the temporary, remembering why a write failed.
int Recorder::writeBytes(GifFileType* gif, const unsigned char* bytes, int size)
{
    Recorder* recorder = static_cast<Recorder*>(gif->UserData);
    std::string ignored;
    return size >= 0 && recorder->m_file.write(bytes, size_t(size), &ignored) ? size : 0;
}
