#ifndef NUBESKO_SHELLCOMMAND_H
#define NUBESKO_SHELLCOMMAND_H

#include <qstring.h>

// Text as one shell word that the shell takes literally, whatever it holds: blanks, "&",
// ";", "$", backticks, quotes and newlines included. Single quotes keep everything but a
// single quote, which is written as '\'' (close, escaped quote, reopen).
QString shellQuoted(const QString& text);

// Hands a command line to the system shell and waits for the shell to return.
void runShell(const QString& commandLine);

#endif
