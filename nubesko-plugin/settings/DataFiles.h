#ifndef NUBESKO_DATAFILES_H
#define NUBESKO_DATAFILES_H

#include <qstring.h>

// Where the plug-in's files live besides its configuration.
//
// The data directory holds weather.png, written only by the user's download command, and
// back.png, an overlay that nothing in the system writes. The plug-in never creates the
// directory and never deletes anything in it.
//
// The status file's first line is the time of the last fetch. Only shell commands write it
// (the reset at activation and the time-stamp job of each fetch), each replacing the whole
// content with one line.

// $EZX_LOCAL_PATH followed by "plugins/Nubesko". Nothing is inserted after the variable's
// value: the platform's value ends with "/". Unset, the path is relative. The variable is
// decoded as a file name (QFile::decodeName), so that its bytes reach the file system and
// the shell unchanged.
QString dataDirectory();

// The weather picture and the background overlay in the data directory.
QString weatherPicturePath();
QString backgroundOverlayPath();

// "/tmp/zNubesko".
QString statusFilePath();

// The status file's first line without its line end (LF or CRLF), decoded as UTF-8; null when
// the file cannot be opened. Only the file's first 256 bytes are read: a longer line is cut
// there.
QString readStatusLine();

#endif
