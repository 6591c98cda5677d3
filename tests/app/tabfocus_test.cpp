#include "app/form1.h"
#include "app/toolpanel.h"
#include "support/fakepageloader.h"
#include "support/recorders.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form5.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <optional>

using namespace veldrin;
using namespace veldrin::test;

namespace {

QString textOf(const QWidget* box)
{
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(box))
        return plain->toPlainText();
    return static_cast<const QTextEdit*>(box)->toPlainText();
}

// Tab goes on from every multi-line box of every window, as from any other text box, instead of
// writing a tab into the box: the boxes are found among the windows' own children.
TEST(TabFocus, TabLeavesEveryMultiLineBox)
{
    TestSeams seams;
    Form1 main(seams.context);
    Form2 about(seams.context);
    Form5 update(seams.context);
    // Built, never shown: shown, it would start its version check.
    Form3 startUp(seams.context);
    QList<QWidget*> boxes;
    for (const QWidget* window : std::initializer_list<const QWidget*> { &main, &about, &update, &startUp }) {
        for (QPlainTextEdit* box : window->findChildren<QPlainTextEdit*>())
            boxes.append(box);
        for (QTextEdit* box : window->findChildren<QTextEdit*>())
            boxes.append(box);
    }
    // The result boxes of the tool panels and the update window's notes, at least.
    EXPECT_GE(boxes.size(), 7);

    for (QWidget* box : std::as_const(boxes)) {
        SCOPED_TRACE(box->objectName().toStdString());
        // The box's panel is shown, and its window brought forward.
        QWidget* window = box->window();
        for (QWidget* w = box; w != nullptr; w = w->parentWidget())
            w->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(waitUntil([window] { return QApplication::activeWindow() == window; }));
        box->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), box);
        const QString before = textOf(box);

        queueKey(box, Qt::Key_Tab, QStringLiteral("\t"));
        EXPECT_TRUE(waitUntil([box] { return queuedInputHandled() && QApplication::focusWidget() != box; }));
        EXPECT_EQ(textOf(box), before);
    }
}

// Whether the user sees any of `widget`: shown, and not outside its window's visible area.
bool seen(const QWidget* widget)
{
    return widget != nullptr && widget->isVisible() && !widget->visibleRegion().isEmpty();
}

QString nameOf(const QWidget* widget)
{
    return widget != nullptr ? widget->objectName() : QStringLiteral("(nothing)");
}

// Presses Tab through the window system, from wherever the focus is, until the focus comes back
// to a control it stopped on before; every stop is one the user sees.
void walkTab(QWidget* window)
{
    QList<QWidget*> stops;
    for (int step = 0; step < 100; ++step) {
        queueKey(window, Qt::Key_Tab, QStringLiteral("\t"));
        ASSERT_TRUE(waitUntil(&queuedInputHandled));
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(seen(focused))
            << "Tab stopped on " << nameOf(focused).toStdString() << " after "
            << (stops.isEmpty() ? QStringLiteral("the start") : nameOf(stops.last())).toStdString();
        if (focused == nullptr || stops.contains(focused))
            return;
        stops.append(focused);
    }
    ADD_FAILURE() << "Tab went round no chain";
}

// The main window, shown and active, with every loader fake: a loader lookup stays pending.
struct ShownMain
{
    ShownMain()
    {
        loaders.install(seams.context);
        window = std::make_unique<Form1>(seams.context);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(waitUntil([this] { return QApplication::activeWindow() == window.get(); }));
    }

    template<class W = QWidget> W* find(const char16_t* name) const
    {
        auto* widget = window->findChild<W*>(str(name));
        EXPECT_NE(widget, nullptr) << str(name).toStdString();
        return widget;
    }

    // Opens `group`, then the panel of its tool button `tool`.
    void open(const char16_t* group, const char16_t* tool) const
    {
        QTest::mouseClick(find<QPushButton>(group), Qt::LeftButton);
        QTest::mouseClick(find<QPushButton>(tool), Qt::LeftButton);
    }

    TestSeams seams;
    FakeLoaderFactory loaders;
    std::unique_ptr<Form1> window;
};

// The panel tools of each group, each opening one of the fifteen panels.
struct PanelTool
{
    const char16_t* group;
    const char16_t* tool;
};
const PanelTool panelTools[] = {
    { u"cmdChuJi", u"cmdShouJi" },    { u"cmdChuJi", u"cmdIP" },      { u"cmdChuJi", u"cmdShenFenZheng" },
    { u"cmdChuJi", u"cmdYuMing" },    { u"cmdZhongJi", u"cmdZhuJi" }, { u"cmdZhongJi", u"cmdPaiming" },
    { u"cmdZhongJi", u"cmdLiuXing" }, { u"cmdZhongJi", u"Command3" }, { u"cmdZhongJi", u"Command8" },
    { u"cmdZhongJi", u"Command12" },  { u"cmdGaoji", u"cmdICP" },     { u"cmdGaoji", u"cmdGongShang" },
    { u"cmdGaoji", u"cmdEmail" },     { u"cmdGaoji", u"cmdSafe" },    { u"cmdGaoji", u"Command7" },
};

// Tab moves only between controls the user sees: from every input and result box of every panel
// it goes round the window's controls and never into the focus sink outside the visible area.
TEST(TabFocus, TabStopsOnlyWhereTheUserSees)
{
    ShownMain t;
    for (const PanelTool& row : panelTools) {
        SCOPED_TRACE(str(row.tool).toStdString());
        t.open(row.group, row.tool);
        const auto panels = t.window->findChildren<ToolPanel*>();
        const auto shown
            = std::find_if(panels.begin(), panels.end(), [](const ToolPanel* p) { return p->isVisible(); });
        ASSERT_NE(shown, panels.end());
        QList<QWidget*> boxes;
        for (QLineEdit* box : (*shown)->findChildren<QLineEdit*>())
            boxes.append(box);
        for (QPlainTextEdit* box : (*shown)->findChildren<QPlainTextEdit*>())
            boxes.append(box);
        for (QWidget* box : std::as_const(boxes)) {
            if (!seen(box) || !box->isEnabled())
                continue;
            SCOPED_TRACE(box->objectName().toStdString());
            box->setFocus(Qt::OtherFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), box);
            walkTab(t.window.get());
        }
    }
}

// While a lookup waits for its page loader, its box and button are disabled; Tab goes on from
// where the lookup left the focus to controls the user sees.
TEST(TabFocus, TabStopsOnlyWhereTheUserSeesWhileALoaderLookupIsPending)
{
    struct Pending
    {
        PanelTool panel;
        const char16_t* box;
        const char16_t* typed;
        const char16_t* button;
        const char16_t* loader;
    };
    const Pending lookups[] = {
        { { u"cmdZhongJi", u"Command12" }, u"txtMXName", u"刘德华", u"cmdMXCX", u"WebMX" },
        // This one moves the focus to the sink itself before it disables its controls.
        { { u"cmdGaoji", u"cmdEmail" }, u"txtTel", u"010-12345678", u"cmdTelChaXun", u"WebTel" },
    };
    for (const Pending& row : lookups) {
        SCOPED_TRACE(str(row.box).toStdString());
        ShownMain t;
        t.open(row.panel.group, row.panel.tool);
        t.find<QLineEdit>(row.box)->setText(str(row.typed));
        queueClick(t.find(row.button));
        ASSERT_TRUE(waitUntil([&t, &row] { return queuedInputHandled() && !t.find(row.box)->isEnabled(); }));
        const FakePageLoader* loader = t.loaders.named(str(row.loader));
        ASSERT_NE(loader, nullptr);
        ASSERT_EQ(loader->navigations.size(), 1);
        walkTab(t.window.get());
    }
}

} // namespace
