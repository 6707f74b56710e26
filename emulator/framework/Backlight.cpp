/*
 * Keeps the panel's light in step with the system channel's messages, and lets the user's switch
 * change the light and send the matching message itself.
 */
#include "framework/Backlight.h"

#include "system/Transcript.h"
#include "framework/HomeScreen.h"
#include "framework/ListeningChannel.h"
#include "screen/PhoneScreen.h"

#include <qcopchannel_qws.h>

Backlight::Backlight(bool systemChannelRegistered)
{
    if (!systemChannelRegistered)
        return;
    m_channel.reset(new ListeningChannel(HomeScreen::kSystemChannel, [](const QCString&, const QCString& msg, const QByteArray&) {
        // Only a lit panel is dimmed. switchDisplay(false) sets the light to Off before it sends
        // this same message, so hearing it back does not turn a dark panel to Dimmed.
        if (msg == "DPL_BKLGT_DIMMED" && PhoneScreen::backlight() == PhoneScreen::Backlight::On)
            PhoneScreen::setBacklight(PhoneScreen::Backlight::Dimmed);
        else if (msg == "LCDOn")
            PhoneScreen::setBacklight(PhoneScreen::Backlight::On);
    }));
}

Backlight::~Backlight() = default;

void Backlight::switchDisplay(bool on)
{
    const char* message = on ? "LCDOn" : "DPL_BKLGT_DIMMED";
    PhoneScreen::setBacklight(on ? PhoneScreen::Backlight::On : PhoneScreen::Backlight::Off);
    QCopChannel::send(HomeScreen::kSystemChannel, message);
    say("lcd %s: the display %s, sent %s", on ? "on" : "off", on ? "on" : "off", message);
}
