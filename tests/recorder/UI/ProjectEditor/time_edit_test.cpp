// The cut-point time field: format from the list, stepping without wrap,
// typing over digits, Enter, the wheel before focus.
#include "UI/ProjectEditor/ZTimeEdit.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QtTest/QtTest>
#include <gtest/gtest.h>
#include "../../../support/qt_checks.h"

namespace {

// The candidate formats, in list order. With the one hour twenty maximum set in Field,
// FormatFollowsFocusAndMaximum expects mm:ss ("00:05") while unfocused and h:mm:ss ("0:00:05")
// while focused.
const QStringList kFormats = {"mm:ss", "h:mm:ss", "hh:mm:ss"};

// A shown window with a plain line edit ahead of the ZTimeEdit, so focus can be moved off the time
// field and back. The field starts at five seconds, with a maximum of 1:20:00.
struct Field
{
    Field()
    {
        // Something else holds the focus at first.
        QVBoxLayout* layout = new QVBoxLayout(&window);
        other = new QLineEdit(&window);
        layout->addWidget(other);
        edit = new ZTimeEdit(&window);
        layout->addWidget(edit);
        edit->setDisplayFormatList(kFormats);
        edit->setMaximumTime(QTime(1, 20, 0));
        edit->setTime(QTime(0, 0, 5));
        window.show();
        window.activateWindow();
        // The window must be active before setFocus; otherwise the focus request is not reflected
        // by hasFocus and the QTRY checks below would time out.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
    }
    void Focus()
    {
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
    }
    // Reads the text the user sees from the first QLineEdit child, as opposed to time(), so
    // display format changes can be checked.
    QString Text() const { return edit->findChild<QLineEdit*>()->text(); }
    QWidget window;
    QLineEdit* other;
    ZTimeEdit* edit;
};

} // namespace

TEST(TimeEdit, FormatFollowsFocusAndMaximum)
{
    Field f;
    EXPECT_EQ(f.Text(), "00:05");
    f.Focus();
    // Focused, the field switches to the format able to show the 1:20:00 maximum, so one hour
    // digit appears.
    EXPECT_EQ(f.Text(), "0:00:05");
    f.other->setFocus();
    // Polled, because the format change on focus out arrives through events, not within setFocus.
    QTRY_COMPARE(f.Text(), QString("00:05"));
    // Forced, the maximum's format holds without focus too.
    f.edit->setProperty("forceMaxtimeFormat", true);
    // Only updateStyle applies the property; the forced format is expected right after it, still
    // unfocused.
    f.edit->updateStyle();
    EXPECT_EQ(f.Text(), "0:00:05");
    // An hour or more needs the hours.
    f.edit->setProperty("forceMaxtimeFormat", false);
    // 1:02:03 cannot be shown as mm:ss, so h:mm:ss is expected even unfocused and unforced.
    f.edit->setTime(QTime(1, 2, 3));
    EXPECT_EQ(f.Text(), "1:02:03");
}

TEST(TimeEdit, EqualFormatsKeepTheEarlierOne)
{
    ZTimeEdit edit;
    // Both formats can show 3:04:05; the earlier entry, hh:mm:ss, is the one expected to stay.
    edit.setDisplayFormatList({"hh:mm:ss", "h:mm:ss"});
    edit.setTime(QTime(3, 4, 5));
    EXPECT_EQ(edit.displayFormat(), "hh:mm:ss");
    // An edit given a single format and no list keeps it. With the shrinkWidth tag, its width is
    // expected to equal the text's advance plus 4 pixels.
    ZTimeEdit empty;
    empty.setDisplayFormat("ss");
    empty.setStyleTag("shrinkWidth");
    EXPECT_EQ(empty.displayFormat(), "ss");
    EXPECT_EQ(empty.width(), QFontMetrics(empty.font()).horizontalAdvance(empty.findChild<QLineEdit*>()->text()) + 4);
}

TEST(TimeEdit, SteppingNeverWrapsAndKeepsTheLimits)
{
    struct Case
    {
        const char* name;
        QTime start;
        QTime minimum;
        QTime maximum;
        QDateTimeEdit::Section section;
        int steps;
        QTime expected;
    } cases[] = {
        {"down from zero", QTime(0, 0, 0), QTime(0, 0, 0), QTime(23, 59, 59, 999), QDateTimeEdit::SecondSection, -1,
         QTime(0, 0, 0)},
        {"down to the minimum", QTime(0, 0, 3), QTime(0, 0, 2), QTime(1, 0, 0), QDateTimeEdit::MinuteSection, -1,
         QTime(0, 0, 2)},
        {"up past midnight", QTime(23, 59, 59), QTime(0, 0, 0), QTime(23, 59, 59, 999), QDateTimeEdit::SecondSection, 5,
         QTime(23, 59, 59, 999)},
        {"up to the maximum", QTime(0, 10, 0), QTime(0, 0, 0), QTime(0, 30, 0), QDateTimeEdit::HourSection, 1,
         QTime(0, 30, 0)},
        {"minutes", QTime(0, 10, 0), QTime(0, 0, 0), QTime(1, 0, 0), QDateTimeEdit::MinuteSection, 2,
         QTime(0, 12, 0)},
    };
    // Each case clamps instead of wrapping. For example, an hour up from 0:10:00 would give
    // 1:10:00, past the 0:30:00 maximum, so 0:30:00 is kept. A minute down from 0:00:03 stops at
    // the 0:00:02 minimum. Five seconds up from 23:59:59 stops at 23:59:59.999.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZTimeEdit edit;
        // A fixed hh:mm:ss keeps the hour, minute and second sections present whatever the time.
        edit.setDisplayFormat("hh:mm:ss");
        edit.setTimeRange(c.minimum, c.maximum);
        edit.setTime(c.start);
        edit.setCurrentSection(c.section);
        edit.stepBy(c.steps);
        EXPECT_EQ(edit.time(), c.expected) << edit.time().toString("hh:mm:ss.zzz").toStdString();
    }
}

TEST(TimeEdit, DigitsRunThroughTheDigitPositions)
{
    Field f;
    // A maximum under one hour keeps the focused format at mm:ss, as the assert below checks.
    f.edit->setMaximumTime(QTime(0, 59, 59));
    f.Focus();
    QLineEdit* line = f.edit->findChild<QLineEdit*>();
    ASSERT_EQ(f.Text(), "00:05");
    line->setCursorPosition(0);
    // From the start of "00:05", the four digits fill the digit positions left to right and skip
    // the colon, giving 01:07.
    QTest::keyClicks(f.edit, "0107");
    EXPECT_EQ(f.edit->time(), QTime(0, 1, 7));
    EXPECT_EQ(f.Text(), "01:07");
}

TEST(TimeEdit, EnterLeavesTheField)
{
    Field f;
    f.Focus();
    QSignalSpy enter(f.edit, SIGNAL(EnterPressed()));
    // Return is expected to emit EnterPressed exactly once and to move focus away from the field.
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_EQ(enter.count(), 1);
    EXPECT_FALSE(f.edit->hasFocus());
}

TEST(TimeEdit, WheelWithoutFocusGoesToTheParent)
{
    Field f;
    const QTime before = f.edit->time();
    // An angle delta of 120 is one standard wheel notch upward.
    QWheelEvent wheel(QPointF(5, 5), f.edit->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.edit, &wheel);
    // Unfocused, the event is left unaccepted so it propagates to the parent, and the time stays
    // as it was.
    EXPECT_FALSE(wheel.isAccepted());
    EXPECT_EQ(f.edit->time(), before);
    // The policy stays StrongFocus until the field has focus, so a wheel cannot focus it. Once
    // focused, it becomes WheelFocus.
    EXPECT_EQ(f.edit->focusPolicy(), Qt::StrongFocus);
    f.Focus();
    EXPECT_EQ(f.edit->focusPolicy(), Qt::WheelFocus);
}
