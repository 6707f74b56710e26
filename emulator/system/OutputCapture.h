#ifndef NUBESKO_EMU_OUTPUTCAPTURE_H
#define NUBESKO_EMU_OUTPUTCAPTURE_H

#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What the plug-in writes to standard output and standard error, as lines for the window's
// log, while it still reaches the terminal.
//
// The plug-in runs in this process and writes through the same descriptors 1 and 2 as the
// emulator, so they are pipes while the capture runs: the transcript (system/Transcript)
// writes to copies of the original descriptors instead, and whatever arrives on the pipes is
// someone else's: the plug-in's, the platform's debug lines, the plug-in's shell commands'.
//
// A thread of its own reads the pipes, so that a plug-in that writes more than a pipe holds
// inside one call never blocks on a reader that it is itself keeping busy. It copies every byte
// to the original descriptor at once and keeps whole lines for takeLines(), without the
// terminal's colour codes; a line longer than kMaxLine is cut there. descriptor() becomes
// readable when lines are waiting: the event loop watches it.
class OutputCapture
{
public:
    enum class Stream { Out, Err };
    struct Line
    {
        Stream stream;
        std::string text;
    };
    static constexpr size_t kMaxLine = 4096;

    OutputCapture() = default;
    // Stops the capture: descriptors 1 and 2 are the original ones again.
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // False with *error set when the pipes or the thread cannot be had; nothing changed then.
    bool start(std::string* error);
    bool isRunning() const { return m_thread.joinable(); }
    int descriptor() const { return m_wake[0]; }
    // The lines that arrived since the last call, oldest first; empties descriptor().
    std::vector<Line> takeLines();

private:
    void relay();
    void stop();
    // Relays what the pipes hold now before the caller writes on.
    void drain();
    static constexpr int kDrainAttempts = 1000;

    int m_saved[2] { -1, -1 };      // the original standard output and error
    int m_read[2] { -1, -1 };       // the pipes' reading ends
    int m_wake[2] { -1, -1 };       // readable while lines wait
    int m_stop[2] { -1, -1 };       // tells the thread to end
    std::thread m_thread;
    std::mutex m_mutex;
    // Held by the thread from a read of a pipe until its bytes are on the terminal.
    std::mutex m_relaying;
    std::vector<Line> m_lines;
    bool m_woken { false };
};

#endif
