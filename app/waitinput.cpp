#include "app/waitinput.h"

#include "platform/waitingfetch.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QWindow>
#include <optional>
#include <vector>

namespace veldrin {

namespace {

constexpr char wayOutProperty[] = "veldrinWayOut";

bool isMarked(const QObject* object)
{
    return object != nullptr && object->property(wayOutProperty).toBool();
}

// Whether the mouse at `position` (in `widget`'s coordinates) is on a way out: a marked control
// or anything inside it, or the title of a marked menu in the menu bar. The bar's other titles
// are not: moving onto one while the menu is open would switch to that menu.
bool isWayOut(const QWidget* widget, QPointF position)
{
    if (const auto* bar = qobject_cast<const QMenuBar*>(widget))
        return isMarked(bar->actionAt(position.toPoint()));
    for (const QWidget* w = widget; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (isMarked(w))
            return true;
    }
    return false;
}

QWidget* widgetOf(const QWindow* window)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == window)
            return top;
    }
    return nullptr;
}

// Where Qt will take a mouse event that the window system reports for `window` at `position`: to
// the open popup, which has every click and move while it is up, or to the control under the
// pointer. A touch goes the same way, as the click Qt makes of it.
bool aimedAtWayOut(const QWindow* window, QPointF position)
{
    if (const QWidget* popup = QApplication::activePopupWidget())
        return isMarked(popup);
    const QWidget* top = widgetOf(window);
    if (top == nullptr)
        return false;
    const QWidget* under = top->childAt(position.toPoint());
    return under != nullptr ? isWayOut(under, under->mapFrom(top, position)) : isWayOut(top, position);
}

bool isMouse(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick
        || type == QEvent::MouseMove;
}

bool isTouch(QEvent::Type type)
{
    return type == QEvent::TouchBegin || type == QEvent::TouchUpdate || type == QEvent::TouchEnd
        || type == QEvent::TouchCancel;
}

bool isDrag(QEvent::Type type)
{
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
}

// Input the user aims at a control: clicks, moves, keys (and the shortcut check before each key
// press), the wheel, touch, tablet, context-menu requests, text from an input method or dropped
// in from elsewhere. Not the pointer merely crossing into a window or over a control.
bool isUserInput(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
        return false;
    case QEvent::InputMethod:
        return true;
    default:
        return event.isInputEvent() || isDrag(event.type());
    }
}

// Judges each piece of input as Qt delivers it, while a wait runs: first as the window system
// reports it to a native window, then again as Qt hands it to a control (a menu passes the
// mouse on to its menu bar that way). What is dropped is gone; nothing is kept for later.
class WaitInput final : public QObject, public WaitInputGate
{
public:
    explicit WaitInput(QObject* parent)
        : QObject(parent)
    {
    }
    ~WaitInput() override { setWaitInputGate(nullptr); }
    WaitInput(const WaitInput&) = delete;
    WaitInput& operator=(const WaitInput&) = delete;

    bool waitStarting() override
    {
        if (QThread::currentThread() != thread())
            return false;
        // Installed last, so it sees the input before any other filter of the application.
        if (m_modalAtStart.empty())
            QCoreApplication::instance()->installEventFilter(this);
        m_modalAtStart.push_back(QGuiApplication::modalWindow());
        followBoxes();
        return true;
    }

    void waitEnded() override
    {
        m_modalAtStart.pop_back();
        followBoxes();
        if (!m_modalAtStart.empty())
            return;
        QCoreApplication::instance()->removeEventFilter(this);
        m_pressPasses.reset();
        m_touchPasses.reset();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every event passes here while a wait runs, the box's own first of all when one comes
        // up: the box is seen before the user can reach it.
        followBoxes();
        // A box that came up during the innermost wait runs a loop of its own: its input is
        // live, and Qt keeps it from the windows behind the box.
        if (!isUserInput(*event) || m_boxUp)
            return false;
        const QEvent::Type type = event->type();
        if (isMouse(type) && mousePasses(watched, static_cast<const QMouseEvent&>(*event)))
            return false;
        if (isTouch(type) && touchPasses(watched, static_cast<const QTouchEvent&>(*event)))
            return false;
        // Taken as handled, so that neither a shortcut nor the window system acts on it instead;
        // a drop offered is refused.
        if (isDrag(type))
            event->ignore();
        else
            event->accept();
        return true;
    }

private:
    // Follows a box coming up during the innermost wait, or going: while one is up its loop
    // takes the input, and the pointer over it is the usual one. Either way what a press or a
    // touch decided is over, as the box's loop or Qt took the rest of it.
    void followBoxes()
    {
        const bool boxUp = !m_modalAtStart.empty() && QGuiApplication::modalWindow() != m_modalAtStart.back();
        if (boxUp != m_boxUp) {
            m_boxUp = boxUp;
            m_pressPasses.reset();
            m_touchPasses.reset();
        }
        const bool busy = !m_modalAtStart.empty() && !m_boxUp;
        if (busy == m_busyShown)
            return;
        m_busyShown = busy;
        if (busy)
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    }

    // A touch on a way out goes on, so that Qt makes the click of it that the way out takes; any
    // other touch is dropped, and no click is made of it. Its first point decides for the
    // whole touch, as a press does for its release.
    bool touchPasses(const QObject* watched, const QTouchEvent& touch)
    {
        if (touch.points().isEmpty())
            return false;
        const QPointF position = touch.points().first().position();
        if (watched->isWidgetType())
            return isWayOut(static_cast<const QWidget*>(watched), position);
        if (!watched->isWindowType())
            return false;
        if (!m_touchPasses)
            m_touchPasses = aimedAtWayOut(static_cast<const QWindow*>(watched), position);
        const bool passes = *m_touchPasses;
        if (touch.type() == QEvent::TouchEnd || touch.type() == QEvent::TouchCancel)
            m_touchPasses.reset();
        return passes;
    }

    bool mousePasses(const QObject* watched, const QMouseEvent& mouse)
    {
        if (watched->isWidgetType())
            return isWayOut(static_cast<const QWidget*>(watched), mouse.position());
        if (!watched->isWindowType())
            return false;
        // A press decides for the moves and the release that follow it until the last button is
        // up: a way out pressed and left gets its release outside and does not act.
        const auto* window = static_cast<const QWindow*>(watched);
        switch (mouse.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (!m_pressPasses)
                m_pressPasses = aimedAtWayOut(window, mouse.position());
            return *m_pressPasses;
        case QEvent::MouseButtonRelease: {
            const bool passes = m_pressPasses.value_or(aimedAtWayOut(window, mouse.position()));
            if (mouse.buttons() == Qt::NoButton)
                m_pressPasses.reset();
            return passes;
        }
        default:
            return mouse.buttons() != Qt::NoButton && m_pressPasses ? *m_pressPasses
                                                                    : aimedAtWayOut(window, mouse.position());
        }
    }

    // One entry per running wait, innermost last: the modal window when it started.
    std::vector<QPointer<QWindow>> m_modalAtStart;
    // Whether the buttons held down now were pressed on a way out; none while no button is.
    std::optional<bool> m_pressPasses;
    // Whether the touch going on now began on a way out; none while no touch is.
    std::optional<bool> m_touchPasses;
    // Whether a box that came up during the innermost wait is up.
    bool m_boxUp = false;
    // Whether this gate's busy cursor is shown.
    bool m_busyShown = false;
};

} // namespace

void installWaitInput()
{
    static QPointer<WaitInput> installed;
    if (installed || QCoreApplication::instance() == nullptr)
        return;
    installed = new WaitInput(QCoreApplication::instance());
    setWaitInputGate(installed);
}

void markWayOut(QWidget* control)
{
    control->setProperty(wayOutProperty, true);
    // A menu is reached through its title in the menu bar, which stands for its own action.
    if (auto* menu = qobject_cast<QMenu*>(control))
        menu->menuAction()->setProperty(wayOutProperty, true);
}

} // namespace veldrin
