// QValueList and QStringList.

#include "qstringlist.h"
#include "qvaluelist.h"

#include <gtest/gtest.h>

TEST(QValueList, BasicOperations)
{
    QValueList<int> l;
    EXPECT_TRUE(l.isEmpty());
    l.append(2);
    l.prepend(1);
    // The list is now 1, 2, 3, 2. The repeated 2 shows that contains() counts matches and that
    // remove() by value takes out both.
    l << 3 << 2;
    EXPECT_EQ(l.count(), 4u);
    EXPECT_EQ(l.first(), 1);
    EXPECT_EQ(l.last(), 2);
    EXPECT_EQ(l[1], 2);
    EXPECT_EQ(l.contains(2), 2u);
    EXPECT_EQ(l.findIndex(3), 2);
    EXPECT_EQ(l.findIndex(9), -1);
    EXPECT_EQ(l.remove(2), 2u);
    EXPECT_EQ(l, (QValueList<int> { 1, 3 }));

    QValueList<int>::Iterator it = l.begin();
    ++it;
    l.insert(it, 7); // before 3
    EXPECT_EQ(l, (QValueList<int> { 1, 7, 3 }));
    // An iterator survives changes elsewhere in the list.
    l.append(4);
    EXPECT_EQ(*it, 3);
    // remove() returns the position after the erased 3, here the new 4. The old iterator must be
    // replaced, since its element is gone.
    it = l.remove(it);
    EXPECT_EQ(*it, 4);

    int sum = 0;
    for (QValueList<int>::ConstIterator c = l.begin(); c != l.end(); ++c)
        sum += *c;
    EXPECT_EQ(sum, 12);
    EXPECT_EQ(*l.fromLast(), 4);

    const QValueList<int> joined = l + QValueList<int> { 9 };
    EXPECT_EQ(joined.count(), 4u);
    EXPECT_EQ(l.count(), 3u);
    l.clear();
    EXPECT_TRUE(l.isEmpty());
    // On an empty list fromLast() equals end(), so callers must compare the two before
    // dereferencing.
    EXPECT_TRUE(l.fromLast() == l.end());
}

TEST(QValueList, CopiesAreIndependent)
{
    QValueList<QString> a;
    a << "x";
    QValueList<QString> b = a;
    // Writes through the copy, in place and by appending, must not show in the source list.
    b[0] = "y";
    b.append("z");
    EXPECT_EQ(a.count(), 1u);
    EXPECT_EQ(a[0], "x");
}

// The list's own ring of nodes: the cases where the head's links are rewired.
TEST(QValueList, MovesAssignsAndAppendsToItself)
{
    QValueList<QString> a { "x", "y" };
    // The source grows while it is being read, so a copy loop that ran to a live end would not
    // stop after the first two elements.
    a += a;
    EXPECT_EQ(a, (QValueList<QString> { "x", "y", "x", "y" }));

    QValueList<QString> moved(std::move(a));
    EXPECT_TRUE(a.isEmpty());
    EXPECT_TRUE(a.begin() == a.end());
    EXPECT_EQ(moved.count(), 4u);
    EXPECT_EQ(*moved.fromLast(), "y");
    // Stepping back from end() follows the head's backward link, which must lead to the nodes
    // taken over by the move.
    EXPECT_EQ(*--moved.end(), "y");
    a.append("back in use");
    EXPECT_EQ(a.count(), 1u);

    const QValueList<QString>& self = moved;
    // Assigning through an alias is still self-assignment: clearing the target before copying
    // would lose all four elements.
    moved = self;
    EXPECT_EQ(moved.count(), 4u);
    moved = QValueList<QString> { "z" };
    EXPECT_EQ(moved, (QValueList<QString> { "z" }));
    moved = std::move(a);
    EXPECT_EQ(moved, (QValueList<QString> { "back in use" }));
    EXPECT_TRUE(a.isEmpty());

    QValueList<QString> empty;
    // With no nodes to take over, the new list's begin() must still meet its own end(), and
    // inserting must work afterwards.
    QValueList<QString> fromEmpty(std::move(empty));
    EXPECT_TRUE(fromEmpty.begin() == fromEmpty.end());
    fromEmpty.prepend("p");
    EXPECT_EQ(fromEmpty.first(), "p");
}

TEST(QStringList, Split)
{
    struct Case {
        const char* name;
        QStringList result;
        QStringList expected;
    };
    // The text ",a,,b," has five fields, three of them empty: by default only a and b remain, with
    // TRUE all five do. Null or empty text gives an empty list, while an empty separator gives the
    // whole text as one item.
    const Case cases[] = {
        { "plain", QStringList::split(",", "a,b,c"), { "a", "b", "c" } },
        { "empties dropped", QStringList::split(",", ",a,,b,"), { "a", "b" } },
        { "empties kept", QStringList::split(",", ",a,,b,", TRUE), { "", "a", "", "b", "" } },
        { "long separator", QStringList::split("::", "x::y::z"), { "x", "y", "z" } },
        { "QChar separator", QStringList::split(QChar(' '), "one two"), { "one", "two" } },
        { "no separator in text", QStringList::split(",", "abc"), { "abc" } },
        { "empty text", QStringList::split(",", ""), {} },
        { "null text", QStringList::split(",", QString()), {} },
        { "empty separator", QStringList::split("", "abc"), { "abc" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;
}

TEST(QStringList, JoinGrepSort)
{
    QStringList l;
    l << "pear" << "Apple" << "fig";
    EXPECT_EQ(l.join(", "), "pear, Apple, fig");
    EXPECT_TRUE(QStringList().join(",").isNull());
    EXPECT_EQ(QStringList(QString("one")).join(","), "one");
    EXPECT_EQ(l.grep("p"), (QStringList { "pear", "Apple" }));
    EXPECT_EQ(l.grep("A", FALSE), (QStringList { "pear", "Apple" }));
    l.sort();
    EXPECT_EQ(l, (QStringList { "Apple", "fig", "pear" }));
    // Splitting and joining are inverse when nothing is dropped.
    const QString text("a,,b,");
    // With TRUE the text splits into a, "", b and "", so join() puts back all three commas.
    EXPECT_EQ(QStringList::split(",", text, TRUE).join(","), text);
}
