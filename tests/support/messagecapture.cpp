/*
 * Gathers Qt's debug output in one process-wide list, since a message handler is a plain function
 * with no object to write to.
 */
#include "messagecapture.h"

namespace {

std::vector<std::string>& captured()
{
    static std::vector<std::string> messages;
    return messages;
}

void handler(QtMsgType, const char* message)
{
    // A std::string cannot be built from null, so a null message is stored as empty text and still
    // counted.
    captured().push_back(message ? message : "");
}

} // namespace

MessageCapture::MessageCapture() : m_previous(qInstallMsgHandler(handler))
{
    captured().clear();
}

MessageCapture::~MessageCapture()
{
    qInstallMsgHandler(m_previous);
    captured().clear();
}

const std::vector<std::string>& MessageCapture::messages() const
{
    return captured();
}

bool MessageCapture::contains(const std::string& text) const
{
    for (const std::string& m : captured()) {
        if (m.find(text) != std::string::npos)
            return true;
    }
    return false;
}

void MessageCapture::clear()
{
    captured().clear();
}
