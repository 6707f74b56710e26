#include "ClockLine.h"

#include "ClockLineView.h"

#include <PluginHost.h>
#include <qapplication.h>
#include <qtimer.h>
#include <qwidget.h>

namespace {

const int kWidth = 200;
const int kHeight = 24;
// A minute of the event loop's clock: in the emulator's script mode a virtual one.
const int kMinute = 60 * 1000;

} // namespace

ClockLine::ClockLine(PluginHost* host)
    : m_host(host)
    , m_view(0)
    , m_timer(new QTimer(this))
    , m_minutes(0)
{
    // Centred near the bottom of the build's screen (NUBESKO_SCREEN_*, from the SDK).
    const int left = NUBESKO_SCREEN_WIDTH / 2 - kWidth / 2;
    const int top = NUBESKO_SCREEN_HEIGHT - 2 * kHeight;
    m_rect = QRect(left, top, kWidth, kHeight);
    connect(m_timer, SIGNAL(timeout()), this, SLOT(tick()));
}

ClockLine::~ClockLine()
{
    // The view is the host widget's child; the framework deletes that widget after this
    // object, so the view goes with it. Stop painting counts meanwhile.
    if (m_view)
        m_view->hide();
}

void ClockLine::activate()
{
    if (m_view)
        return;
    m_host->setPluginRect(m_rect);
    m_view = new ClockLineView(m_host->hostWidget());
    m_view->setGeometry(0, 0, m_rect.width(), m_rect.height());
    m_view->show();
    showCount();
    m_timer->start(kMinute);
}

void ClockLine::suspend()
{
    m_timer->stop();
}

void ClockLine::resume()
{
    if (m_view)
        m_timer->start(kMinute);
}

QString ClockLine::pluginName()
{
    return QString(CLOCKLINE_NAME);
}

void ClockLine::setFocused(bool focused)
{
    if (m_view)
        m_view->setFocused(focused);
}

QRect ClockLine::pluginRect()
{
    return m_rect;
}

void ClockLine::keyPressed(int)
{
    m_minutes = 0;
    showCount();
}

void ClockLine::keyReleased(int)
{
}

void ClockLine::moveTo(const QPoint& topLeft)
{
    m_rect.moveTopLeft(topLeft);
    if (m_view)
        m_host->setPluginRect(m_rect);
}

QSize ClockLine::pluginSize()
{
    return QSize(2, 1);
}

void ClockLine::setEditMode(bool editing)
{
    if (m_view)
        m_view->setEditing(editing);
}

void ClockLine::languageChanged()
{
    showCount();
}

void ClockLine::tick()
{
    ++m_minutes;
    showCount();
}

void ClockLine::showCount()
{
    if (!m_view)
        return;
    const int minutes = m_minutes % 60;
    const QString label = QApplication::translate("ClockLine", "TXT_RID_IDLE_FOR", "Idle for");
    m_view->setText(QString("%1 %2:%3%4").arg(label).arg(m_minutes / 60).arg(minutes / 10).arg(minutes % 10));
}
