// The list box of the second generation-2 release carries a member the first one lacks, in
// the middle of the class: a plug-in compiled against one release's headers cannot run on the
// other's library, which is why the gen2 profile is built twice.
#include "listbox_layout_probe.h"

#include <gtest/gtest.h>

TEST(ListBoxLayout, TheSecondGeneration2ReleaseAddsTheRowHeightCache)
{
    const ListBoxLayout first = listBoxSize_gen2_r1();
    const ListBoxLayout second = listBoxSize_gen2_r2();
    EXPECT_LT(first.layout, 3);
    EXPECT_GE(second.layout, 3);
    // The cache's own members, measured with the type they have in the header, not a guess.
    EXPECT_GE(second.size, first.size + second.heightCache);
    EXPECT_EQ(first.heightCache, second.heightCache);
}
