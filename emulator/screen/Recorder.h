#ifndef NUBESKO_EMU_RECORDER_H
#define NUBESKO_EMU_RECORDER_H

#include "system/OutputFile.h"

#include <qpixmap.h>

#include <string>

struct GifFileType;

// Records a session as an animated GIF that loops: one frame for each picture the screen
// showed, held for as long as it was shown (divided by `speed`: a recording of the virtual
// clock plays hours in seconds). A frame is written once the next one arrives, as the part
// that changed, with its own palette of up to 256 colours.
class Recorder
{
public:
    Recorder() = default;
    // Finishes the file, holding the last frame as it stands.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // False with *error naming the file when it cannot be written. The recording is written
    // beside it and takes the name only when finish() succeeds (system/OutputFile.h): a
    // failed, full or killed recording leaves an earlier file of that name as it was.
    bool open(const std::string& path, int width, int height, int speed, std::string* error);
    bool isOpen() const { return m_gif != nullptr; }
    const std::string& path() const { return m_path; }

    // The picture shown from `timeMs` on (any clock that never goes back). A picture that
    // arrives at the same time as the one before replaces it: nobody saw that one.
    void addFrame(const QPixmap& frame, long long timeMs);
    // Writes the last frame, shown until `timeMs` (and at least a second), and closes the
    // file. False with *error when writing failed somewhere along the way.
    bool finish(long long timeMs, std::string* error);
    int framesWritten() const { return m_written; }

private:
    bool writePending(long long untilMs);

    std::string failure(int gifCode) const;
    static int writeBytes(GifFileType* gif, const unsigned char* bytes, int size);

    GifFileType* m_gif { nullptr };
    OutputFile m_file;
    std::string m_path;
    int m_width { 0 };
    int m_height { 0 };
    int m_speed { 1 };
    QPixmap m_pending;
    long long m_pendingTime { 0 };
    bool m_hasPending { false };
    QPixmap m_shown;            // the last frame written: the next one is written as its difference
    int m_written { 0 };
    bool m_failed { false };
};

#endif
