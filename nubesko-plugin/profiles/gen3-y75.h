#ifndef NUBESKO_PROFILE_GEN3_Y75_H
#define NUBESKO_PROFILE_GEN3_Y75_H

// Third-generation phones whose idle screen has a shorter status area.
#define PROFILE_SDK_GENERATION 3

namespace Profile {
const int pictureCentreX = 120;
const int defaultPositionY = 75;
}

#endif
