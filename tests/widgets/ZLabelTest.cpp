/*
 * Checks ZLabel: text() shows originalText wrapped in LRE and PDF marks, elided to the label's
 * width with the whole wrapped text as tool tip. Also covers the switch that turns eliding off and
 * the clicked signals sent on mouse presses.
 */
#include "WidgetTestUtil.h"

#include <ZLabel.h>

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// The Unicode left-to-right embedding mark and pop directional formatting mark.
const QChar LRE(0x202A);
const QChar PDF(0x202C);
const QString kLong = "A rather long caption that will never fit into a narrow label";
} // namespace

TEST(ZLabel, NewLabel)
{
    ZLabel label;
    // A new label starts out with its class name as its text.
    EXPECT_EQ(QString("ZLabel"), label.text());
    EXPECT_EQ(QString("ZLabel"), label.originalText());
    EXPECT_TRUE(label.toolTip().isEmpty());
    EXPECT_TRUE(label.isEliding());
    EXPECT_TRUE(label.isClickable());
    EXPECT_EQ(std::string("clickable"), ZLabel::CLICKABLE);
}

TEST(ZLabel, OriginalTextIsWrappedAndNotifiedOnce)
{
    ZLabel label;
    label.resize(400, 20);
    QSignalSpy changed(&label, &ZLabel::originalTextChanged);
    label.setOriginalText("Hello");
    label.setOriginalText("Hello");
    // The second, identical set emits nothing.
    ASSERT_EQ(1, changed.count());
    EXPECT_EQ(QString("Hello"), changed.at(0).at(0).toString());
    EXPECT_EQ(QString("Hello"), label.originalText());
    EXPECT_EQ(LRE + QString("Hello") + PDF, label.text());
    EXPECT_TRUE(label.toolTip().isEmpty());

    // Marks inside the text are removed on the way out as well.
    label.setProperty("originalText", QString("a") + PDF + "b");
    EXPECT_EQ(QString("ab"), label.originalText());
}

TEST(ZLabel, ElidesToWidthWithToolTip)
{
    ZLabel label;
    label.resize(80, 20);
    label.show();
    label.setOriginalText(kLong);
    const QString shown = label.text();
    EXPECT_NE(LRE + kLong + PDF, shown);
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    // The elided text fits the width left inside the frame on both sides.
    EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), 80 - 2 * label.frameWidth());
    EXPECT_EQ(LRE + kLong + PDF, label.toolTip());
    EXPECT_EQ(kLong, label.originalText());

    // 20 pixels more than the wrapped text needs: the whole text shows again and the tip is
    // emptied.
    label.resize(label.fontMetrics().horizontalAdvance(LRE + kLong + PDF) + 20, 20);
    EXPECT_EQ(LRE + kLong + PDF, label.text());
    EXPECT_TRUE(label.toolTip().isEmpty());
}

TEST(ZLabel, NoElidingShowsWholeText)
{
    ZLabel label;
    label.resize(40, 20);
    label.show();
    label.setOriginalText(kLong);
    EXPECT_FALSE(label.toolTip().isEmpty());
    label.setEliding(false);
    EXPECT_EQ(LRE + kLong + PDF, label.text());
    EXPECT_TRUE(label.toolTip().isEmpty());
    // While eliding is off, narrowing the label keeps the whole text. Turning eliding back on
    // shortens it at once.
    label.resize(30, 20);
    EXPECT_EQ(LRE + kLong + PDF, label.text());
    label.setEliding(true);
    EXPECT_NE(LRE + kLong + PDF, label.text());
}

TEST(ZLabel, PressesEmitClickedWhileClickable)
{
    QWidget parent;
    ZLabel label(&parent);
    QSignalSpy clicked(&label, &ZLabel::clicked);
    QTest::mousePress(&label, Qt::LeftButton);
    QTest::mouseRelease(&label, Qt::LeftButton);
    QTest::mousePress(&label, Qt::RightButton);
    // The left press and the right press each emit once; the release emits nothing.
    EXPECT_EQ(2, clicked.count());
    label.setClickable(false);
    QTest::mouseClick(&label, Qt::LeftButton);
    // A label that is not clickable ignores clicks.
    EXPECT_EQ(2, clicked.count());
}
