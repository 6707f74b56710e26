#ifndef NUBESKO_EMU_BACKLIGHT_H
#define NUBESKO_EMU_BACKLIGHT_H

#include <memory>

class ListeningChannel;

// The panel's light as the system's messages set it: "DPL_BKLGT_DIMMED" on "EZX/System" dims
// a lit panel, "LCDOn" lights it fully. The user can switch the display off and on again (the
// window's key): on sends "LCDOn"; the system has no message of its own for a dark panel, and
// a phone dims its backlight on the way there, so off sends "DPL_BKLGT_DIMMED", which is also
// what the plug-in listens to. The script's `lcd off` and `lcd on` (from off) are that switch.
class Backlight
{
public:
    // Listens only when the emulator registered "EZX/System" (a second listener on a channel
    // that is not registered would register it).
    explicit Backlight(bool systemChannelRegistered);
    ~Backlight();
    Backlight(const Backlight&) = delete;
    Backlight& operator=(const Backlight&) = delete;

    // The display off (from lit or dimmed) or on; says so and sends the matching message.
    static void switchDisplay(bool on);

private:
    std::unique_ptr<ListeningChannel> m_channel;
};

#endif
