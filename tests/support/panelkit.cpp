/*
 * Test helpers that drive the real panels: they type, paste, and queue mouse, touch, key and wheel
 * input, then read back what the widgets show. Input is queued on the window system interface with
 * asynchronous delivery. It reaches widgets only when the event loop runs, so a test queues input,
 * then waits with whenReady until queuedInputHandled or its own condition holds, then checks looks
 * or shownText. buildPanel maps a frame name to a panel type, shows the panel at a set size, and
 * returns callbacks that start and end a lookup on it. HandlerLog records, in order, each handler
 * that a panel reports starting.
 */
#include "support/panelkit.h"

#include "checks/person/mxpanel.h"
#include "checks/person/qqpanel.h"
#include "checks/person/shenfenzhengpanel.h"
#include "checks/person/shoujipanel.h"
#include "checks/person/telwzpanel.h"
#include "checks/site/gongshangpanel.h"
#include "checks/site/icppanel.h"
#include "checks/site/ippanel.h"
#include "checks/site/liuxingpanel.h"
#include "checks/site/renqipanel.h"
#include "checks/site/slpanel.h"
#include "checks/site/usafepanel.h"
#include "checks/site/yumingpanel.h"
#include "checks/site/zhujipanel.h"
#include "shop/tbpanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace veldrin::test {

// For ASCII, keyClick derives the key code from the character; any other character is sent as
// Key_unknown with the character as its text, so only the text carries meaning.
void typeChar(QWidget* box, QChar c)
{
    if (c.unicode() < 0x80)
        QTest::keyClick(box, static_cast<char>(c.unicode()));
    else
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void typeText(QWidget* box, const QString& text)
{
    // Each QChar is one UTF-16 unit, so a character above U+FFFF is typed as two events, one for
    // each half.
    for (QChar c : text)
        typeChar(box, c);
}

void pasteText(QLineEdit* box, const QString& text)
{
    // This replaces the system clipboard's contents, and the text arrives through the edit's own
    // paste path rather than as key events.
    QApplication::clipboard()->setText(text);
    box->paste();
}

namespace {

// Queues mouse events of `types` at `at` in `target` (its middle when not given), the left
// button held from the press on.
void queueMouse(QWidget* target, std::optional<QPoint> at, std::initializer_list<QEvent::Type> types,
                Qt::MouseButtons held = Qt::NoButton)
{
    // Events go to the top-level window's handle, so the point is mapped into that window's
    // coordinates.
    QWidget* top = target->window();
    QWindow* window = top->windowHandle();
    const QPointF local
        = target->mapTo(top, at ? QPointF(*at) : QPointF(target->width() / 2.0, target->height() / 2.0));
    const QPointF global = top->mapToGlobal(local);
    for (const QEvent::Type type : types) {
        // Moves report no button; presses and releases report the left button.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        // held is updated before the event is sent, so a press reports left held and a release
        // reports nothing held.
        if (type == QEvent::MouseButtonPress)
            held = Qt::LeftButton;
        else if (type == QEvent::MouseButtonRelease)
            held = Qt::NoButton;
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(window, local, global,
                                                                                               held, button, type);
    }
}

} // namespace

void queueClick(QWidget* target, std::optional<QPoint> at)
{
    queueMouse(target, at, { QEvent::MouseButtonPress, QEvent::MouseButtonRelease });
}

void queueMove(QWidget* target, std::optional<QPoint> at)
{
    queueMouse(target, at, { QEvent::MouseMove });
}

void queueDrag(QWidget* from, QWidget* to)
{
    // The second call starts with its own held value, so left is passed in to keep the button down
    // during the move onto `to`.
    queueMouse(from, std::nullopt, { QEvent::MouseButtonPress });
    queueMouse(to, std::nullopt, { QEvent::MouseMove, QEvent::MouseButtonRelease }, Qt::LeftButton);
}

void queuePress(QWidget* target)
{
    queueMouse(target, std::nullopt, { QEvent::MouseButtonPress });
}

void queueRelease(QWidget* target)
{
    queueMouse(target, std::nullopt, { QEvent::MouseButtonRelease }, Qt::LeftButton);
}

void queueTap(QWidget* target, std::optional<QPoint> at)
{
    // Created on the first call and reused by every later tap.
    static QPointingDevice* const screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    QWidget* top = target->window();
    // Touch points carry screen coordinates, so the point is mapped straight to global.
    const QPointF global
        = target->mapToGlobal(at ? QPointF(*at) : QPointF(target->width() / 2.0, target->height() / 2.0));
    QWindowSystemInterface::TouchPoint finger;
    finger.id = 1;
    // A 4 by 4 area centred on the point.
    finger.area = QRectF(global - QPointF(2, 2), QSizeF(4, 4));
    finger.pressure = 1;
    // Press and release use the same id, 1, so they form one touch.
    for (const QEventPoint::State state : { QEventPoint::State::Pressed, QEventPoint::State::Released }) {
        finger.state = state;
        QWindowSystemInterface::handleTouchEvent<QWindowSystemInterface::AsynchronousDelivery>(top->windowHandle(),
                                                                                               screen, { finger });
    }
}

void queueKey(QWidget* window, Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers)
{
    using Async = QWindowSystemInterface::AsynchronousDelivery;
    // Any widget may be passed; the event goes to its top-level window.
    QWindow* handle = window->window()->windowHandle();
    QWindowSystemInterface::handleKeyEvent<Async>(handle, QEvent::KeyPress, key, modifiers, text);
    QWindowSystemInterface::handleKeyEvent<Async>(handle, QEvent::KeyRelease, key, modifiers, text);
}

void queueWheel(QWidget* target, int degrees)
{
    QWidget* top = target->window();
    const QPointF local = target->mapTo(top, QPointF(target->width() / 2.0, target->height() / 2.0));
    // The wheel reports eighths of a degree. Without a delivery named, the event is queued.
    QWindowSystemInterface::handleWheelEvent(top->windowHandle(), local, top->mapToGlobal(local), QPoint(),
                                             QPoint(0, degrees * 8));
}

bool queuedInputHandled()
{
    // This only means no window system events are still waiting; it says nothing about work the
    // widgets started in response.
    return QWindowSystemInterface::windowSystemEventsQueued() == 0;
}

// step runs at once if ready() already holds; otherwise ready() is checked again every 2 ms, with
// no limit. The timer belongs to context, so if context is destroyed the polling stops and step
// never runs.
void whenReady(QObject* context, const std::function<bool()>& ready, const std::function<void()>& step)
{
    if (ready()) {
        step();
        return;
    }
    QTimer::singleShot(std::chrono::milliseconds(2), context, [=] { whenReady(context, ready, step); });
}

QString shownText(const QWidget* widget)
{
    // The first matching kind wins; any other widget yields an empty string.
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    if (auto* box = qobject_cast<const QPlainTextEdit*>(widget))
        return box->toPlainText();
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText();
    if (auto* frame = qobject_cast<const QGroupBox*>(widget))
        return frame->title();
    return {};
}

void setShownText(QWidget* widget, const QString& text)
{
    // Only these four kinds are changed; any other widget is left as it is.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(text);
    else if (auto* box = qobject_cast<QPlainTextEdit*>(widget))
        box->setPlainText(text);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
}

QHash<QString, Look> looks(const QWidget& root)
{
    QHash<QString, Look> result;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        // Only named widgets are kept, skipping names that start with "qt_"; if two widgets share
        // a name, the one found later replaces the earlier one.
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(u"qt_"))
            result.insert(widget->objectName(),
                          Look { shownText(widget), widget->isEnabled(), widget->isVisibleTo(&root) });
    }
    return result;
}

HandlerLog::HandlerLog(ToolPanel* panel)
{
    // The connection ends when the panel is destroyed, but the lambda holds this, so the log must
    // outlive every signal the panel sends.
    QObject::connect(panel, &ToolPanel::queryHandlerStarted, panel,
                     [this](const QString& handler) { handlers.append(handler); });
}

namespace {

template<class P> BuiltPanel buildAs(Context& context)
{
    auto panel = std::make_unique<BusyPanel<P>>(context);
    auto* raw = panel.get();
    // The panel is resized before it is shown, so it first appears at this size.
    raw->resize(twipsToPixels(6015), twipsToPixels(4815));
    raw->show();
    // Both callbacks hold the raw pointer, so they may be called only while the BuiltPanel still
    // owns the panel.
    return BuiltPanel { std::move(panel), [raw] { raw->startLookup(); },
                        [raw] {
                            raw->endLookup();
                        } };
}

} // namespace

BuiltPanel buildPanel(const QString& frame, Context& context)
{
    using Maker = BuiltPanel (*)(Context&);
    // Built once; matching is exact and case-sensitive, and the table is searched in order.
    static const std::pair<const char16_t*, Maker> makers[] = {
        { u"frmYuMing", &buildAs<YuMingPanel> },
        { u"frmZhuJi", &buildAs<ZhuJiPanel> },
        { u"frmIP", &buildAs<IpPanel> },
        { u"frmSL", &buildAs<SlPanel> },
        { u"frmRenQi", &buildAs<RenQiPanel> },
        { u"frmLiuXing", &buildAs<LiuXingPanel> },
        { u"frmICP", &buildAs<IcpPanel> },
        { u"frmUSafe", &buildAs<USafePanel> },
        { u"frmGongShang", &buildAs<GongShangPanel> },
        { u"frmShouJi", &buildAs<ShouJiPanel> },
        { u"frmShenFenZheng", &buildAs<ShenFenZhengPanel> },
        { u"frmTelWZ", &buildAs<TelWzPanel> },
        { u"frmQQ", &buildAs<QqPanel> },
        { u"frmMX", &buildAs<MxPanel> },
        { u"frmTB", &buildAs<TbPanel> },
    };
    for (const auto& [name, make] : makers) {
        if (frame == QString::fromUtf16(name))
            return make(context);
    }
    // An unknown frame name gives an empty BuiltPanel.
    return {};
}

} // namespace veldrin::test
