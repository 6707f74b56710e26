#ifndef NUBESKO_EMU_DESCRIPTORWATCH_H
#define NUBESKO_EMU_DESCRIPTORWATCH_H

#include <qsocketnotifier.h>

#include <functional>

// A descriptor watched by the event loop's poll(), handed to a function when it is readable:
// the emulator's way of waiting on the display, a signal or a file without a meta-object of
// its own. The function may be empty: then the watch only ends the loop's wait, and the
// owner reads the descriptor itself.
class DescriptorWatch : public QSocketNotifier
{
public:
    DescriptorWatch(int descriptor, std::function<void()> onReadable);

    bool event(QEvent* e) override;

private:
    std::function<void()> m_onReadable;
};

#endif
