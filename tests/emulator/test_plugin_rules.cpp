// The checker's hint for an undefined symbol: it is the plug-in's own only where the library
// defines other parts of that very class, never of another class whose name has as many
// letters.
#include "system/PluginRules.h"

#include <gtest/gtest.h>

namespace {

TEST(PluginRules, OwnSymbolIsOfTheLibrarysOwnClass)
{
    const std::string library = NUBESKO_GEN1_LIBRARY;
    EXPECT_TRUE(PluginRules::isOwnSymbol(library, "_ZN10PluginView13leftOutOfItEv"));
    EXPECT_FALSE(PluginRules::isOwnSymbol(library, "_ZN10NotOursXYZ13leftOutOfItEv"));
    EXPECT_FALSE(PluginRules::isOwnSymbol(library, "_Z4freev"));
}

} // namespace
