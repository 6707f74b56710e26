#ifndef NUBESKO_PROFILE_GEN3_Y90_H
#define NUBESKO_PROFILE_GEN3_Y90_H

// Third-generation phones with the first generation's layout.
#define PROFILE_SDK_GENERATION 3

namespace Profile {
const int pictureCentreX = 120;
const int defaultPositionY = 90;
}

#endif
