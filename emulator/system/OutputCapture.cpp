#include "system/OutputCapture.h"

#include "system/Transcript.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

void closeBoth(int fds[2])
{
    for (int i = 0; i < 2; ++i) {
        if (fds[i] >= 0)
            close(fds[i]);
        fds[i] = -1;
    }
}

// Every byte, across short writes and signals; a terminal gone away loses them.
void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        size -= size_t(written);
    }
}

} // namespace

OutputCapture::~OutputCapture()
{
    stop();
}

bool OutputCapture::start(std::string* error)
{
    int out[2] = { -1, -1 }, err[2] = { -1, -1 };
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0
        || pipe2(m_stop, O_CLOEXEC) != 0) {
        *error = std::string("cannot capture the plug-in's output: ") + strerror(errno);
        closeBoth(out);
        closeBoth(err);
        closeBoth(m_wake);
        closeBoth(m_stop);
        return false;
    }
    fflush(stdout);
    fflush(stderr);
    m_saved[0] = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    m_saved[1] = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    FILE* transcriptOut = m_saved[0] >= 0 ? fdopen(dup(m_saved[0]), "w") : nullptr;
    FILE* transcriptErr = m_saved[1] >= 0 ? fdopen(dup(m_saved[1]), "w") : nullptr;
    if (!transcriptOut || !transcriptErr) {
        *error = std::string("cannot capture the plug-in's output: ") + strerror(errno);
        if (transcriptOut)
            fclose(transcriptOut);
        if (transcriptErr)
            fclose(transcriptErr);
        closeBoth(m_saved);
        closeBoth(out);
        closeBoth(err);
        closeBoth(m_wake);
        closeBoth(m_stop);
        return false;
    }
    setvbuf(transcriptOut, nullptr, _IOLBF, 0);
    setTranscriptStreams(transcriptOut, transcriptErr, [this] { drain(); });
    // dup2 leaves the new descriptors inheritable: the shell commands write to the pipes too.
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[1]);
    close(err[1]);
    m_read[0] = out[0];
    m_read[1] = err[0];
    // The plug-in's printf() reaches the pipe at each line, as on a terminal.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    m_thread = std::thread([this] { relay(); });
    return true;
}

void OutputCapture::stop()
{
    if (!m_thread.joinable())
        return;
    fflush(stdout);
    fflush(stderr);
    // The originals back first: what is written from now on goes straight to them, and the
    // thread drains what the pipes still hold before it ends.
    dup2(m_saved[0], STDOUT_FILENO);
    dup2(m_saved[1], STDERR_FILENO);
    setTranscriptStreams(nullptr, nullptr);
    const char bye = 0;
    writeAll(m_stop[1], &bye, 1);
    m_thread.join();
    closeBoth(m_read);
    closeBoth(m_stop);
    closeBoth(m_wake);
    closeBoth(m_saved);
}

void OutputCapture::drain()
{
    // What this process wrote before the transcript's line reaches the terminal before it, as
    // it did when both shared the descriptors: the pipes emptied, and the relay's last copy
    // finished. A terminal that does not take the bytes holds the line back for at most a
    // while, not for good.
    fflush(stdout);
    fflush(stderr);
    for (int attempt = 0; attempt < kDrainAttempts; ++attempt) {
        int pending[2] = { 0, 0 };
        for (int i = 0; i < 2; ++i) {
            if (ioctl(m_read[i], FIONREAD, &pending[i]) != 0)
                pending[i] = 0;
        }
        if (pending[0] == 0 && pending[1] == 0) {
            std::lock_guard<std::mutex> relaying(m_relaying);
            return;
        }
        usleep(200);
    }
}

std::vector<OutputCapture::Line> OutputCapture::takeLines()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    char drain[64];
    while (read(m_wake[0], drain, sizeof drain) > 0) {
    }
    m_woken = false;
    std::vector<Line> lines;
    lines.swap(m_lines);
    return lines;
}

void OutputCapture::relay()
{
    std::string partial[2];
    bool open[2] = { true, true };
    auto keep = [this](Stream stream, std::string raw) {
        // The terminal's colour codes ("ESC [ 01;31 m") are the terminal's: the log keeps the text.
        std::string text;
        for (size_t k = 0; k < raw.size(); ++k) {
            if (raw[k] == '\x1b' && k + 1 < raw.size() && raw[k + 1] == '[') {
                k += 2;
                while (k < raw.size() && !(raw[k] >= '@' && raw[k] <= '~'))
                    ++k;
                continue;
            }
            if (raw[k] != '\r')
                text += raw[k];
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(Line { stream, std::move(text) });
        if (!m_woken) {
            const char one = 1;
            writeAll(m_wake[1], &one, 1);
            m_woken = true;
        }
    };
    bool stopping = false;
    while (open[0] || open[1]) {
        pollfd fds[3] = { { m_read[0], short(open[0] ? POLLIN : 0), 0 }, { m_read[1], short(open[1] ? POLLIN : 0), 0 },
                          { m_stop[0], POLLIN, 0 } };
        // Once asked to stop, only what the pipes hold already is read.
        const int ready = poll(fds, stopping ? 2 : 3, stopping ? 0 : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        if (!stopping && fds[2].revents)
            stopping = true;
        for (int i = 0; i < 2; ++i) {
            if (!open[i] || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            std::unique_lock<std::mutex> relaying(m_relaying);
            const ssize_t got = read(m_read[i], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                open[i] = false;
                continue;
            }
            writeAll(m_saved[i], buffer, size_t(got));
            const Stream stream = i == 0 ? Stream::Out : Stream::Err;
            for (ssize_t k = 0; k < got; ++k) {
                if (buffer[k] == '\n') {
                    keep(stream, std::move(partial[i]));
                    partial[i].clear();
                } else if (partial[i].size() < kMaxLine) {
                    partial[i] += buffer[k];
                }
            }
            relaying.unlock();
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (!partial[i].empty())
            keep(i == 0 ? Stream::Out : Stream::Err, std::move(partial[i]));
    }
}
