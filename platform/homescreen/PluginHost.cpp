/*
 * Gives the abstract interface an out-of-line destructor, which every derived host's destruction
 * runs.
 */
#include "PluginHost.h"

PluginHost::~PluginHost() = default;
