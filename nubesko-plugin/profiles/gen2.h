#ifndef NUBESKO_PROFILE_GEN2_H
#define NUBESKO_PROFILE_GEN2_H

// Second-generation phones: 320×240 landscape screen, picture high up in the middle.
#define PROFILE_SDK_GENERATION 2

namespace Profile {
const int pictureCentreX = 160;
const int defaultPositionY = 33;
}

#endif
