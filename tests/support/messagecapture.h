#ifndef NUBESKO_TEST_MESSAGECAPTURE_H
#define NUBESKO_TEST_MESSAGECAPTURE_H

#include <qglobal.h>

#include <string>
#include <vector>

// Collects qDebug/qWarning output while it lives, instead of printing it; restores the previous
// handler on destruction. Not nestable.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();

    const std::vector<std::string>& messages() const;
    int count() const { return int(messages().size()); }
    // Whether some message contains `text`.
    bool contains(const std::string& text) const;
    void clear();

private:
    QtMsgHandler m_previous;
};

#endif
