#include "ShellCommand.h"

#include <qcstring.h>
#include <qfile.h>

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
    //
    // Encoded with the file-name codec: the paths in the line were decoded with it and go
    // back to the very bytes they came from, while the user's command text, Unicode read from
    // the UTF-8 configuration file, goes out as the UTF-8 it was.
    QCString bytes = QFile::encodeName(commandLine);
    (void)system(bytes.isNull() ? "" : bytes.data());
}
