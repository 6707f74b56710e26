#include "ZPopup.h"

#include "ZSoftKey.h"
#include "ZStyle_p.h"
#include "qapplication.h"
#include "qevent.h"
#include "qeventloop.h"
#include "qobject_p.h"
#include "qpainter.h"
#include "qscreen_p.h"

#include <vector>

namespace {

// One running exec(), innermost last. The entry outlives its popup when the popup is deleted
// inside its own loop, so that the loop can still be ended.
struct RunningLoop
{
    ZPopup* popup { nullptr };
    int level { 0 };
    bool finished { false };
    bool leaving { false };
};

std::vector<RunningLoop>& runningLoops()
{
    static std::vector<RunningLoop> loops;
    return loops;
}

RunningLoop* loopOf(const ZPopup* popup)
{
    for (RunningLoop& l : runningLoops())
        if (l.popup == popup)
            return &l;
    return nullptr;
}

// Ends the innermost popup loop if it is finished. A loop that is not a popup's may run above
// it (one its own code started): that one goes on, and the popup's ends once it has, since
// exit_loop() would end the innermost loop, which is not the popup's. A popup's loop below
// another popup's is left to that one's exec(), which calls here when it returns.
void leaveFinishedLoop()
{
    std::vector<RunningLoop>& loops = runningLoops();
    if (loops.empty() || !qApp)
        return;
    RunningLoop& top = loops.back();
    if (top.finished && !top.leaving && qApp->loopLevel() >= top.level) {
        top.leaving = true;
        QEventLoop::instance()->exitLoopAt(top.level);
    }
}

} // namespace

ZPopup::ZPopup(QWidget* parent, const char* name, bool modal, WFlags f)
    : ZWidget(parent, name, f | WType_TopLevel | (modal ? WType_Modal : 0))
{
    setBackgroundColor(ZStyle::contentBackground());
    m_softKey = new ZSoftKey("CST_2", this, this);
    m_softKey->setText(ZSoftKey::LEFT, QApplication::translate("ZPopup", "OK"));
    m_softKey->setText(ZSoftKey::RIGHT, QApplication::translate("ZPopup", "Cancel"));
    m_softKey->setClickedSlot(ZSoftKey::LEFT, this, SLOT(accept()));
    m_softKey->setClickedSlot(ZSoftKey::RIGHT, this, SLOT(reject()));
}

ZPopup::~ZPopup()
{
    if (RunningLoop* l = loopOf(this)) {
        l->popup = nullptr;
        l->finished = true;
        leaveFinishedLoop();
    }
}

void ZPopup::setTitle(const QString& title)
{
    m_title = title;
    setCaption(title);
    update();
}

int ZPopup::exec()
{
    Q_ASSERT(qApp);
    Q_ASSERT(!m_running);
    if (!qApp || m_running)
        return 0;
    m_result = 0;
    show();
    m_running = true;
    runningLoops().push_back(RunningLoop { this, qApp->loopLevel() + 1, false, false });

    QObjectRef self = QObjectPrivate::ref(this);
    qApp->enter_loop();

    // This popup may be gone: its entry is still there, found by its level.
    std::vector<RunningLoop>& loops = runningLoops();
    if (!loops.empty())
        loops.pop_back();
    // A popup below that was closed while this one ran can end its loop now.
    leaveFinishedLoop();
    if (!*self)
        return 0;
    m_running = false;
    ZWidget::hide();
    return m_result;
}

void ZPopup::accept()
{
    done(1);
}

void ZPopup::reject()
{
    done(0);
}

void ZPopup::done(int result)
{
    m_result = result;
    ZWidget::hide();
    if (RunningLoop* l = loopOf(this)) {
        l->finished = true;
        leaveFinishedLoop();
    }
}

void ZPopup::show()
{
    adjustGeometry();
    ZWidget::show();
}

void ZPopup::hide()
{
    if (m_running && loopOf(this) && !loopOf(this)->finished) {
        done(0);
        return;
    }
    ZWidget::hide();
}

int ZPopup::bodyHeight() const
{
    return 0;
}

void ZPopup::layoutBody() {}

QRect ZPopup::bodyRect() const
{
    const int top = 1 + ZStyle::popupTitleHeight;
    const int bottom = 1 + m_softKey->height();
    return QRect(1, top, QMAX(width() - 2, 0), QMAX(height() - top - bottom, 0));
}

void ZPopup::adjustGeometry()
{
    const QSize screen = QScreen::instance()->size();
    const int margin = ZStyle::popupScreenMargin;
    const int w = QMAX(screen.width() - 2 * margin, 40);
    const int chrome = 2 + ZStyle::popupTitleHeight + m_softKey->height();
    const int h = QMIN(chrome + QMAX(bodyHeight(), 0), QMAX(screen.height() - 2 * margin, chrome));
    setGeometry((screen.width() - w) / 2, (screen.height() - h) / 2, w, h);
    // A popup whose size did not change got no resize event: lay out all the same.
    m_softKey->setGeometry(1, height() - 1 - m_softKey->height(), width() - 2, m_softKey->height());
    layoutBody();
}

void ZPopup::resizeEvent(QResizeEvent*)
{
    m_softKey->setGeometry(1, height() - 1 - m_softKey->height(), width() - 2, m_softKey->height());
    layoutBody();
}

void ZPopup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(ZStyle::popupBorder());
    p.setBrush(QBrush::NoBrush);
    p.drawRect(rect());
    const QRect strip(1, 1, width() - 2, ZStyle::popupTitleHeight);
    p.fillRect(strip, ZStyle::headerBackground());
    p.setFont(ZStyle::titleFont());
    p.setPen(ZStyle::headerText());
    const QRect room(strip.x() + ZStyle::textMargin, strip.y(), strip.width() - 2 * ZStyle::textMargin, strip.height());
    p.drawText(room, AlignHCenter | AlignVCenter | SingleLine, ZStyle::elided(m_title, p.fontMetrics(), room.width()));
}

void ZPopup::keyPressEvent(QKeyEvent* e)
{
    // Each of these may end the loop; the popup is still alive afterwards (it is deleted
    // only once exec() has returned), but nothing else happens here.
    switch (e->key()) {
    case Key_F1:
        m_softKey->click(ZSoftKey::LEFT);
        break;
    case Key_F2:
        m_softKey->click(ZSoftKey::RIGHT);
        break;
    case Key_Return:
    case Key_Enter:
        accept();
        break;
    case Key_Escape:
        reject();
        break;
    default:
        e->ignore();
        break;
    }
}
