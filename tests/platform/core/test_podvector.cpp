// QPodVector: the platform's own array behind private members of public headers.

#include "qpodvector.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<int> contents(const QPodVector<int>& v)
{
    return std::vector<int>(v.begin(), v.end());
}

}

TEST(QPodVector, EditsKeepOrderAcrossGrowth)
{
    QPodVector<int> v;
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(v.begin(), v.end());
    for (int i = 0; i < 20; ++i)
        v.push_back(i);
    EXPECT_EQ(v.size(), 20u);
    EXPECT_EQ(v.back(), 19);

    // Erases the sixteen elements at positions 2 to 17; the end of the range is exclusive.
    v.erase(v.begin() + 2, v.begin() + 18);
    EXPECT_EQ(contents(v), (std::vector<int> { 0, 1, 18, 19 }));
    v.insert(v.begin(), -1);
    v.insert(v.end(), 20);
    // The array is -1, 0, 1, 18, 19, 20 at this point, so position 3 puts the 5 before the 18.
    v.insert(v.begin() + 3, 5);
    EXPECT_EQ(contents(v), (std::vector<int> { -1, 0, 1, 5, 18, 19, 20 }));
    v.erase(v.begin());
    v.pop_back();
    EXPECT_EQ(contents(v), (std::vector<int> { 0, 1, 5, 18, 19 }));

    // An element of the array itself, pushed while the array moves to new memory.
    QPodVector<int> w;
    w.push_back(7);
    // front() is a reference into the array. When push_back() needs new memory, the value must be
    // read before the old memory goes.
    for (int i = 0; i < 10; ++i)
        w.push_back(w.front());
    EXPECT_EQ(contents(w), std::vector<int>(11, 7));
    // Here the elements move up while the argument refers to one of them.
    w.insert(w.begin(), w.back());
    EXPECT_EQ(w.size(), 12u);
    EXPECT_EQ(w.front(), 7);

    v.resize(7);
    // The five elements grow to seven, and the new ones are zero.
    EXPECT_EQ(contents(v), (std::vector<int> { 0, 1, 5, 18, 19, 0, 0 }));
    v.resize(2);
    EXPECT_EQ(contents(v), (std::vector<int> { 0, 1 }));
}

TEST(QPodVector, CopiesAreIndependentAndMovesEmptyTheSource)
{
    QPodVector<int> a;
    a.push_back(1);
    a.push_back(2);
    QPodVector<int> b = a;
    b[0] = 9;
    EXPECT_EQ(contents(a), (std::vector<int> { 1, 2 }));
    const QPodVector<int>& self = a;
    a = self;
    EXPECT_EQ(contents(a), (std::vector<int> { 1, 2 }));

    QPodVector<int> moved(std::move(b));
    // Besides giving its elements away, the source must be usable as an empty array.
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(contents(moved), (std::vector<int> { 9, 2 }));
    a.swap(moved);
    EXPECT_EQ(contents(a), (std::vector<int> { 9, 2 }));
    EXPECT_EQ(contents(moved), (std::vector<int> { 1, 2 }));

    a.clear();
    EXPECT_TRUE(a.empty());
    // clear() keeps the memory and shrink_to_fit() gives it back; the push that follows has to
    // start again from capacity 0.
    EXPECT_GE(a.capacity(), 2u);
    a.shrink_to_fit();
    EXPECT_EQ(a.capacity(), 0u);
    a.push_back(3);
    EXPECT_EQ(contents(a), std::vector<int> { 3 });
}
