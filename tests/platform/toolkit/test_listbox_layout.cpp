// The list box of the second generation-2 release carries a member the first one lacks, in
// the middle of the class: a plug-in compiled against one release's headers cannot run on the
// other's library, which is why the gen2 profile is built twice.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

std::size_t listBoxSize_gen2_r1();
std::size_t listBoxSize_gen2_r2();

TEST(ListBoxLayout, TheTwoGeneration2ReleasesDiffer)
{
    EXPECT_GE(listBoxSize_gen2_r2(), listBoxSize_gen2_r1() + sizeof(std::vector<int>));
}
