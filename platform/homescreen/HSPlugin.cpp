#include "HSPlugin.h"

// Defined here, not inline, so that the interface's vtable and type information live in the
// platform library and a plug-in takes them from the process that loads it.
HSPlugin::~HSPlugin() = default;
