// The soak's rule for a figure that grows without bound, on made-up days: a leak rises day
// after day, the emulator's own few bytes of heap a day and a figure that rose and came back
// do not count.

#include "framework/Soak.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// `days` days from a steady plug-in, each changed by `change`.
std::vector<Soak::Day> days(int count, const std::function<void(Soak::Day&, int)>& change)
{
    std::vector<Soak::Day> list;
    for (int i = 1; i <= count; ++i) {
        Soak::Day day;
        day.day = i;
        day.heap = 1200000;
        day.descriptors = 11;
        day.homeFiles = 2;
        day.tmpFiles = 5;
        day.statusBytes = 18;
        change(day, i);
        list.push_back(day);
    }
    return list;
}

TEST(SoakRule, NamesWhatRisesDayAfterDay)
{
    EXPECT_THAT(Soak::growing(days(5, [](Soak::Day&, int) {})), IsEmpty());
    // A descriptor a tick.
    EXPECT_THAT(Soak::growing(days(5, [](Soak::Day& d, int i) { d.descriptors += 144 * i; })),
                ElementsAre(HasSubstr("the open descriptors (155 after day 1, 731 after day 5)")));
    // The heap: a few hundred bytes a day is bookkeeping, kilobytes a day a leak.
    EXPECT_THAT(Soak::growing(days(5, [](Soak::Day& d, int i) { d.heap += 300 * i; })), IsEmpty());
    EXPECT_THAT(Soak::growing(days(5, [](Soak::Day& d, int i) { d.heap += 4096 * i; })),
                ElementsAre(HasSubstr("the heap (")));
    // Risen on three days of four is growing; up and down again is not.
    EXPECT_THAT(Soak::growing(days(5, [](Soak::Day& d, int i) { d.tmpFiles += i == 3 ? 1 : i; })),
                ElementsAre(HasSubstr("the entries in /tmp")));
    EXPECT_THAT(Soak::growing(days(5, [](Soak::Day& d, int i) { d.children = i % 2; })), IsEmpty());
    EXPECT_THAT(Soak::growing(days(5, [](Soak::Day& d, int i) { d.homeFiles += i < 5 ? i : 0; })), IsEmpty());
    // Two days say nothing yet.
    EXPECT_THAT(Soak::growing(days(2, [](Soak::Day& d, int i) { d.descriptors += i; })), IsEmpty());
}

} // namespace
