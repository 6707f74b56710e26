// QRect, QPoint and QSize: inclusive corners and the invariants of intersect and unite.

#include "qrect.h"

#include <gtest/gtest.h>

#include <vector>

TEST(QRect, InclusiveCorners)
{
    // The right and bottom edges are derived as left + width - 1 and top + height - 1, so 20 + 200
    // - 1 gives 219 and 90 + 100 - 1 gives 189.
    const QRect r(20, 90, 200, 100);
    EXPECT_EQ(r.left(), 20);
    EXPECT_EQ(r.top(), 90);
    EXPECT_EQ(r.right(), 219);
    EXPECT_EQ(r.bottom(), 189);
    EXPECT_EQ(r.width(), 200);
    EXPECT_EQ(r.height(), 100);
    EXPECT_EQ(r.size(), QSize(200, 100));
    EXPECT_EQ(r.topLeft(), QPoint(20, 90));
    EXPECT_EQ(r.bottomRight(), QPoint(219, 189));
    // The exact middle is 119.5, 139.5; the half is dropped on both axes.
    EXPECT_EQ(r.center(), QPoint(119, 139));

    EXPECT_EQ(QRect(QPoint(20, 90), QPoint(219, 189)), r);
    EXPECT_EQ(QRect(QPoint(20, 90), QSize(200, 100)), r);
    EXPECT_TRUE(r.contains(QPoint(219, 189)));
    EXPECT_FALSE(r.contains(QPoint(220, 189)));
    // Passing TRUE asks for strict containment, which leaves out points lying on an edge.
    EXPECT_FALSE(r.contains(QPoint(219, 189), TRUE));
    EXPECT_TRUE(r.contains(QPoint(20, 90)));
    EXPECT_FALSE(r.contains(19, 90));
}

TEST(QRect, NullEmptyValid)
{
    struct Case {
        const char* name;
        QRect r;
        bool null;
        bool empty;
        bool valid;
    };
    // Null needs both dimensions to be zero, wherever the rectangle sits, while one dimension of
    // zero or less is enough for empty. In these rows valid is the opposite of empty.
    const Case cases[] = {
        { "default", QRect(), true, true, false },
        { "zero size", QRect(5, 5, 0, 0), true, true, false },
        { "one pixel", QRect(5, 5, 1, 1), false, false, true },
        { "zero width", QRect(0, 0, 0, 10), false, true, false },
        { "negative", QRect(0, 0, -5, 3), false, true, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.r.isNull(), c.null) << c.name;
        EXPECT_EQ(c.r.isEmpty(), c.empty) << c.name;
        EXPECT_EQ(c.r.isValid(), c.valid) << c.name;
    }
    // With the corners swapped the width comes to 0 - 10 + 1 = -9. Normalizing puts the corners
    // back in order, and columns 0 to 10 make 11.
    const QRect flipped(QPoint(10, 10), QPoint(0, 0));
    EXPECT_FALSE(flipped.isValid());
    EXPECT_EQ(flipped.normalize(), QRect(0, 0, 11, 11));
}

TEST(QRect, SettersAndMoves)
{
    QRect r(0, 0, 10, 10);
    // Setting one edge leaves the opposite edge in place and changes the size: columns 2 to 9 are
    // 8 wide. The move calls further down do the reverse and keep the size.
    r.setLeft(2);
    EXPECT_EQ(r.width(), 8);
    EXPECT_EQ(r.right(), 9);
    r.setBottom(4);
    EXPECT_EQ(r.height(), 5);
    r.setSize(QSize(3, 3));
    EXPECT_EQ(r, QRect(2, 0, 3, 3));
    r.moveBy(10, 20);
    EXPECT_EQ(r, QRect(12, 20, 3, 3));
    r.moveTopLeft(QPoint(0, 0));
    EXPECT_EQ(r, QRect(0, 0, 3, 3));
    // The top left corner follows from the size: 9 - 3 + 1 = 7.
    r.moveBottomRight(QPoint(9, 9));
    EXPECT_EQ(r, QRect(7, 7, 3, 3));
    r.moveCenter(QPoint(50, 50));
    EXPECT_EQ(r.center(), QPoint(50, 50));
    EXPECT_EQ(r.size(), QSize(3, 3));
    r.setCoords(1, 2, 3, 4);
    int x1, y1, x2, y2;
    r.coords(&x1, &y1, &x2, &y2);
    EXPECT_EQ(x1 + y1 + x2 + y2, 10);
    r.setRect(5, 6, 7, 8);
    int x, y, w, h;
    r.rect(&x, &y, &w, &h);
    EXPECT_EQ(QRect(x, y, w, h), r);
    EXPECT_EQ(r.bottomRight(), QPoint(11, 13));
}

TEST(QRect, IntersectAndUniteInvariants)
{
    // The set mixes overlapping, abutting, disjoint, nested, single-pixel and null rectangles, and
    // the loops try each ordered pair, including a rectangle with itself.
    const std::vector<QRect> rects = {
        QRect(0, 0, 10, 10), QRect(5, 5, 10, 10), QRect(10, 0, 5, 5), QRect(9, 9, 1, 1),
        QRect(20, 20, 3, 3), QRect(-5, -5, 30, 30), QRect(2, 2, 1, 8), QRect(),
    };
    for (const QRect& a : rects) {
        for (const QRect& b : rects) {
            const QRect i = a & b;
            EXPECT_EQ(i, b & a);
            EXPECT_EQ(a.intersects(b), !i.isEmpty());
            if (!i.isEmpty()) {
                EXPECT_TRUE(a.contains(i));
                EXPECT_TRUE(b.contains(i));
            }
            // Every pixel of a lies in i exactly when it also lies in b.
            if (a.isValid() && a.width() * a.height() <= 1000) {
                // Counting pixels checks the intersection without relying on operator&. For the
                // first two rectangles, columns and rows 5 to 9 are shared, so both sides give 25.
                int inBoth = 0;
                for (int y = a.top(); y <= a.bottom(); ++y)
                    for (int x = a.left(); x <= a.right(); ++x)
                        if (b.contains(QPoint(x, y)))
                            ++inBoth;
                EXPECT_EQ(inBoth, i.isEmpty() ? 0 : i.width() * i.height());
            }
            const QRect u = a | b;
            EXPECT_EQ(u, b | a);
            // Containment is asserted for valid operands only, since an invalid one covers no
            // pixels.
            if (a.isValid()) {
                EXPECT_TRUE(u.contains(a));
            }
            if (b.isValid()) {
                EXPECT_TRUE(u.contains(b));
            }
        }
    }
    // Touching edges share a column: corners are inclusive.
    EXPECT_TRUE(QRect(0, 0, 10, 10).intersects(QRect(9, 0, 5, 5)));
    // The first rectangle ends at column 9 and the second starts at 10, so they abut without
    // sharing a pixel.
    EXPECT_FALSE(QRect(0, 0, 10, 10).intersects(QRect(10, 0, 5, 5)));
    EXPECT_EQ(QRect(0, 0, 10, 10) & QRect(9, 0, 5, 5), QRect(9, 0, 1, 5));
    // A null operand adds nothing to a union.
    EXPECT_EQ(QRect() | QRect(1, 1, 2, 2), QRect(1, 1, 2, 2));
    EXPECT_TRUE(QRect(0, 0, 10, 10).contains(QRect(2, 2, 3, 3), TRUE));
    // Both rectangles start at column 0, and a shared edge rules out strict containment.
    EXPECT_FALSE(QRect(0, 0, 10, 10).contains(QRect(0, 2, 3, 3), TRUE));
}

TEST(QPointAndQSize, Arithmetic)
{
    QPoint p(3, -4);
    EXPECT_EQ(p.manhattanLength(), 7);
    EXPECT_EQ(p + QPoint(1, 1), QPoint(4, -3));
    EXPECT_EQ(p - QPoint(1, 1), QPoint(2, -5));
    EXPECT_EQ(-p, QPoint(-3, 4));
    EXPECT_EQ(p * 2, QPoint(6, -8));
    EXPECT_EQ(p * 0.5, QPoint(2, -2)); // rounded half away from zero
    // Integer division drops the half, unlike the multiplication by a double above: 7 / 2 gives 3.
    EXPECT_EQ(QPoint(7, 9) / 2, QPoint(3, 4));
    // rx() returns a reference, so the addition changes p itself.
    p.rx() += 1;
    p.setY(0);
    EXPECT_EQ(p, QPoint(4, 0));
    EXPECT_TRUE(QPoint().isNull());

    EXPECT_FALSE(QSize().isValid());
    EXPECT_TRUE(QSize(0, 0).isNull());
    EXPECT_TRUE(QSize(0, 5).isEmpty());
    // Unlike QRect, a QSize with a zero dimension still counts as valid; it is merely empty.
    EXPECT_TRUE(QSize(0, 5).isValid());
    // Each dimension is chosen on its own, so the result can match neither operand: the larger of
    // 2 and 5, then the larger of 9 and 3.
    EXPECT_EQ(QSize(2, 9).expandedTo(QSize(5, 3)), QSize(5, 9));
    EXPECT_EQ(QSize(2, 9).boundedTo(QSize(5, 3)), QSize(2, 3));
    QSize s(240, 320);
    s.transpose();
    EXPECT_EQ(s, QSize(320, 240));
    EXPECT_EQ(s + QSize(1, 1), QSize(321, 241));
    EXPECT_EQ(s / 2, QSize(160, 120));
}
