/*
 * Sets the placement constants and the generation number that profile.h checks.
 */
#ifndef NUBESKO_PROFILE_GEN1_H
#define NUBESKO_PROFILE_GEN1_H

// First-generation phones: 240×320 portrait screen.
#define PROFILE_SDK_GENERATION 1

namespace Profile {
const int pictureCentreX = 120;
const int defaultPositionY = 90;
}

#endif
