#ifndef NUBESKO_SCREENCALLS_H
#define NUBESKO_SCREENCALLS_H

// The settings screen's platform calls whose form changes between SDK generations, in the
// form of the profile's generation.

#include "profile.h"

#include <ZKbMainWidget.h>
#include <ZListBox.h>
#include <qlayout.h>

// The toolkit constructors of the newest generation end with the display to open on; the
// plug-in always asks for the main display, 0. Written after the last other argument, as in
// ZMessageDlg(title, text, type, 0, 0, 0, true, 0 PROFILE_DISPLAY_ID).
#if PROFILE_SDK_GENERATION >= 3
#define PROFILE_DISPLAY_ID , 0
#else
#define PROFILE_DISPLAY_ID
#endif

// Makes the list the screen's content: the first generation has no content widget and takes
// it into the main widget's vertical box layout instead.
inline void setScreenContent(ZKbMainWidget* screen, ZListBox* list)
{
#if PROFILE_SDK_GENERATION == 1
    screen->getVBoxLayout()->addWidget(list, 0, 0);
#else
    screen->setContentWidget(list);
#endif
}

#endif
