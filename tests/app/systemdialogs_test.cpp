#include "app/systemcontext.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace veldrin;

namespace {

struct SeenBox
{
    bool shown = false;
    Qt::TextFormat format = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    QString text;
    QString labelText;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int width = 0;
};

// Shows the production box and reads it while it is up (it is modal), then closes it.
SeenBox showAndRead(int style, const QString& title, const QString& text)
{
    SeenBox seen;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        QMessageBox* box = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* shown = qobject_cast<QMessageBox*>(widget); shown && shown->isVisible())
                box = shown;
        }
        if (!box)
            return;
        reader.stop();
        seen.shown = true;
        seen.format = box->textFormat();
        seen.text = box->text();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        seen.width = box->width();
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            seen.labelFormat = label->textFormat();
            seen.labelText = label->text();
        }
        box->done(QMessageBox::Ok);
    });
    reader.start(10);
    SystemDialogs dialogs;
    dialogs.messageBox(nullptr, style, title, text);
    return seen;
}

// Boxes quote page text, so nothing in them is read as markup: the version notice with a
// published version of "<b>5.0</b>" shows the tags as they came, and its line break stays.
TEST(SystemDialogs, BoxesShowTheirTextAsTyped)
{
    const SeenBox seen
        = showAndRead(MsgInformation, QStringLiteral("版本信息"),
                      QStringLiteral("您使用的Veldrin版本是：4.01，最新版本是：<b>5.0</b>，请及时更新。\r"
                                     "定期将软件升至最新版本，获取更多功能，杜绝软件漏洞！"));
    ASSERT_TRUE(seen.shown);
    const QString typed = QStringLiteral("您使用的Veldrin版本是：4.01，最新版本是：<b>5.0</b>，请及时更新。\n"
                                         "定期将软件升至最新版本，获取更多功能，杜绝软件漏洞！");
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.text, typed);
    EXPECT_EQ(seen.labelFormat, Qt::PlainText);
    EXPECT_EQ(seen.labelText, typed);
    EXPECT_EQ(seen.title, QStringLiteral("版本信息"));
    EXPECT_EQ(seen.icon, QMessageBox::Information);

    // Other boxes too, whatever their icon; a CR LF is one line break.
    const SeenBox failure = showAndRead(MsgCritical, QStringLiteral("错误"),
                                        QStringLiteral("出现错误！错误原因：\r\n1.<a href=\"x\">页面</a>&amp;"));
    ASSERT_TRUE(failure.shown);
    EXPECT_EQ(failure.format, Qt::PlainText);
    EXPECT_EQ(failure.labelText, QStringLiteral("出现错误！错误原因：\n1.<a href=\"x\">页面</a>&amp;"));
    EXPECT_EQ(failure.icon, QMessageBox::Critical);
}

// A window manager draws a box's title on a bar that also holds the window's icon and buttons,
// and cuts a title short that does not fit. Openbox's default theme needs, beside the title in
// bold, about eight lines of text in height; no box is narrower, whatever its text and icon.
TEST(SystemDialogs, EveryBoxIsWideEnoughForItsTitle)
{
    struct Box
    {
        int style;
        const char16_t* title;
        const char16_t* text;
    };
    const Box boxes[] = {
        { MsgNone, u"Veldrin", u"解析域名超时" },           { MsgNone, u"假的身份证", u"假" },
        { MsgInformation, u"Email所在地查询方法", u"短" },  { MsgCritical, u"错误", u"电话号码格式为 010-12345678 ！" },
        { MsgExclamation, u"错误", u"请输入完整正确的网址！" },
    };
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (const Box& box : boxes) {
        const QString title = QString::fromUtf16(box.title);
        SCOPED_TRACE(title.toStdString());
        const SeenBox seen = showAndRead(box.style, title, QString::fromUtf16(box.text));
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.title, title);
        EXPECT_GE(seen.width, metrics.horizontalAdvance(title) + 8 * metrics.height());
    }
}

} // namespace
