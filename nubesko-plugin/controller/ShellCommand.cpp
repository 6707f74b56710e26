#include "ShellCommand.h"

#include <qcstring.h>

#include <stdlib.h>

QString shellQuoted(const QString& text)
{
    QString quoted("'");
    for (uint i = 0; i < text.length(); ++i) {
        if (text[i] == QChar('\''))
            quoted += "'\\''";
        else
            quoted += text[i];
    }
    quoted += "'";
    return quoted;
}

void runShell(const QString& commandLine)
{
    // The shell's exit status tells nothing the plug-in could act on: a failing command
    // leaves its files as it leaves them, and the next fetch tries again.
    QCString bytes = commandLine.local8Bit();
    (void)system(bytes.isNull() ? "" : bytes.data());
}
