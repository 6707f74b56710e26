#ifndef HSPLUGIN_H
#define HSPLUGIN_H

#include "zsdk.h"
#include "qglobal.h"
#include "qpoint.h"
#include "qrect.h"
#include "qsize.h"
#include "qstring.h"

// The home screen's plug-in interface. A plug-in library hands the framework a pointer to
// this part of its object (createInstance) and gets the same pointer back in
// destroyInstance. The order of the virtual operations is the binary interface between the
// framework and every plug-in built for this generation: never reorder, insert or remove.
//
// Several operations are notifications a plug-in may ignore; the framework passes what it
// knows and does not look at a result.
class Q_EXPORT HSPlugin
{
public:
    virtual ~HSPlugin();

    // Show the plug-in: from here on it may draw on the host widget and run timers.
    virtual void activate() = 0;
    // The idle screen goes to the background (another application is in front).
    virtual void suspend() = 0;
    // The idle screen is in front again.
    virtual void resume() = 0;
    virtual QString pluginName() = 0;
    // The user moved the idle screen's focus onto or away from the plug-in.
    virtual void setFocused(bool focused) = 0;
    // Where the plug-in wants to be on the idle screen, in screen coordinates.
    virtual QRect pluginRect() = 0;
    // A key the framework forwards while the plug-in has the focus.
    virtual void keyPressed(int key) = 0;
    virtual void keyReleased(int key) = 0;
    // The user dragged the plug-in in the idle screen's edit mode.
    virtual void moveTo(const QPoint& topLeft) = 0;
    // The grid cells the plug-in occupies in the idle screen's layout.
    virtual QSize pluginSize() = 0;
    // The idle screen entered or left its edit mode.
    virtual void setEditMode(bool editing) = 0;
    // The phone's language changed.
    virtual void languageChanged() = 0;

#if ZSDK_HSPLUGIN_HAS_DATA
protected:
    // The framework's own bookkeeping, kept in the interface object since this generation.
    // Plug-ins neither set nor read these.
    int m_frameworkSlot { -1 };
    uint m_frameworkFlags { 0 };
#endif
};

#endif
