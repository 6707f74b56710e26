#include "DataFiles.h"
#include "PluginConfig.h"

#include <qfile.h>
#include <qtextstream.h>

#include <stdlib.h>

QString dataDirectory()
{
    return QString::fromLatin1(getenv("EZX_LOCAL_PATH")) + "plugins" + QString("/%1").arg(PLUGIN_NAME);
}

QString weatherPicturePath()
{
    return dataDirectory() + "/weather.png";
}

QString backgroundOverlayPath()
{
    return dataDirectory() + QString("/%1").arg("back.png");
}

QString statusFilePath()
{
    return QString("/tmp/z%1").arg(PLUGIN_NAME);
}

QString readStatusLine()
{
    QFile file(statusFilePath());
    if (!file.open(IO_ReadOnly | IO_Translate))
        return QString::null;
    QTextStream stream(&file);
    QString line = stream.readLine();
    file.close();
    return line;
}
