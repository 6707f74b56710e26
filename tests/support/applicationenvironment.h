#ifndef NUBESKO_TEST_APPLICATIONENVIRONMENT_H
#define NUBESKO_TEST_APPLICATIONENVIRONMENT_H

// For gui and toolkit tests only: this header needs the gui layer, which the support library
// itself does not link.

#include <qapplication.h>
#include <qeventloop.h>
#include <qpixmap.h>
#include <qwidget.h>

#include <gtest/gtest.h>

// One application object per test binary, on the virtual clock, so that a loop with nothing
// left to do moves the clock instead of waiting.
class ApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = { name, nullptr };
        m_app = new QApplication(argc, argv);
        QEventLoop::instance()->setClockMode(QEventLoop::Virtual);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app { nullptr };
};

inline ::testing::Environment* const applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// The pixel at (x, y) of a top-level's backing store, read through bitBlt like any device.
inline QRgb storePixel(QWidget* topLevel, int x, int y)
{
    QPixmap one(1, 1);
    bitBlt(&one, 0, 0, topLevel, x, y, 1, 1);
    return one.pixel(0, 0);
}

#endif
