#ifndef NUBESKO_PROFILE_H
#define NUBESKO_PROFILE_H

// The build profile: the SDK generation the plug-in is built for and the two constants that
// place its rectangle. Exactly one profile is chosen per build (NUBESKO_PROFILE_*, set by
// the build); nothing is detected at run time.
//
//   Profile::pictureCentreX    horizontal centre of the plug-in's rectangle
//   Profile::defaultPositionY  default top edge ("PositionY")

#include "zsdk.h"

#if defined(NUBESKO_PROFILE_GEN1)
#include "gen1.h"
#elif defined(NUBESKO_PROFILE_GEN2)
#include "gen2.h"
#elif defined(NUBESKO_PROFILE_GEN3_Y75)
#include "gen3-y75.h"
#elif defined(NUBESKO_PROFILE_GEN3_Y90)
#include "gen3-y90.h"
#else
#error "No build profile selected"
#endif

#if PROFILE_SDK_GENERATION != ZSDK_GENERATION
#error "The profile's SDK generation differs from the platform headers it is compiled against"
#endif

#endif
