/*
 * Checks ZComboBox with two helpers. WheelCounter counts the wheel events the box passes on to its
 * parent. LabelSpy is a proxy style that records the label text, edit field and icon width handed
 * to CE_ComboBoxLabel, so eliding is measured where it is painted. Tool tips are read only after
 * grab() has painted the box. Other tests cover display text, placement of a custom popup, the
 * wide popup view and swapping that view.
 */
#include "WidgetTestUtil.h"

#include <ZComboBox.h>

#include <QPixmap>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTest>
#include <gtest/gtest.h>

using widgettest::sendWheel;

namespace {

class WheelCounter : public QWidget
{
public:
    // The number of wheel events that reached this widget.
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        ++wheels;
        // Accepting the event stops it here, so each one is counted once.
        event->accept();
    }
};

const QString kLongItem = "A very long entry that certainly does not fit the closed box";

} // namespace

TEST(ZComboBox, NewBoxDefaults)
{
    ZComboBox box;
    EXPECT_TRUE(box.mouseWheelEnabled());
    EXPECT_TRUE(box.widePopupEnabled());
    EXPECT_TRUE(box.isEliding());
    EXPECT_TRUE(box.displayText().isEmpty());
    EXPECT_EQ(Qt::StrongFocus, box.focusPolicy());
    auto* view = dynamic_cast<AdvancedComboView*>(box.view());
    ASSERT_NE(nullptr, view);
    EXPECT_TRUE(view->isWide());
    EXPECT_EQ(Qt::ElideNone, view->textElideMode());
}

TEST(ZComboBox, WheelSwitch)
{
    WheelCounter parent;
    ZComboBox box(&parent);
    box.addItems({"one", "two", "three"});
    parent.show();

    // One notch down moves the box from item 0 to item 1. The box keeps the event, so the parent
    // sees none.
    sendWheel(&box, -120);
    EXPECT_EQ(1, box.currentIndex());
    EXPECT_EQ(0, parent.wheels);

    QSignalSpy changed(&box, &ZComboBox::mouseWheelEnabledChanged);
    box.setMouseWheelEnabled(false);
    // A repeated value emits no second signal. With the wheel off, the index stays and the event
    // goes up to the parent.
    box.setMouseWheelEnabled(false);
    EXPECT_EQ(1, changed.count());
    sendWheel(&box, -120);
    EXPECT_EQ(1, box.currentIndex());
    EXPECT_EQ(1, parent.wheels);
}

TEST(ZComboBox, ElidedCurrentTextHasToolTip)
{
    ZComboBox box;
    box.addItems({kLongItem, "ab"});
    box.resize(90, box.sizeHint().height());
    box.setToolTip("caller's tip");
    // At 90 pixels the long item is elided, so the box replaces the caller's tip with the whole
    // item. With the short item shown, the tip is emptied, not restored.
    box.grab();
    EXPECT_EQ(kLongItem, box.toolTip());

    box.setCurrentIndex(1);
    box.grab();
    EXPECT_TRUE(box.toolTip().isEmpty());

    // Without eliding the box paints as usual and leaves the tool tip alone.
    QSignalSpy changed(&box, &ZComboBox::elidingChanged);
    box.setEliding(false);
    EXPECT_EQ(1, changed.count());
    box.setToolTip("caller's tip");
    box.setCurrentIndex(0);
    box.grab();
    EXPECT_EQ(QString("caller's tip"), box.toolTip());
}

namespace {

// Keeps the text the box hands its style to write.
class LabelSpy : public QProxyStyle
{
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        // Only the combo label is recorded; every element is still drawn by the base style.
        if (element == CE_ComboBoxLabel)
            if (auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
                written = box->currentText;
                field = subControlRect(CC_ComboBox, box, SC_ComboBoxEditField, widget);
                // An item without an icon adds 0 to the width the label needs.
                iconWidth = box->currentIcon.isNull() ? 0 : box->iconSize.width();
            }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable QString written;
    mutable QRect field;
    mutable int iconWidth = 0;
};

} // namespace

// Folders of one tree differ at their ends: a path is cut in the middle, and
// with its icon it still fits the field.
TEST(ZComboBox, ElidesAPathInTheMiddleBesideItsIcon)
{
    const QString path = "/home/someone/Videos/Zolvex/Zolvex Pindrel Studio/Screenshots/";
    ZComboBox box;
    auto* spy = new LabelSpy;
    box.setStyle(spy);
    box.setElideMode(Qt::ElideMiddle);
    QPixmap icon(16, 16);
    icon.fill(Qt::blue);
    box.addItem(QIcon(icon), path);
    box.resize(300, box.sizeHint().height());
    box.grab();
    // U+2026 is the ellipsis. With middle eliding, both the start and the end of the path remain.
    EXPECT_TRUE(spy->written.contains(QChar(0x2026))) << spy->written.toStdString();
    EXPECT_TRUE(spy->written.startsWith("/home")) << spy->written.toStdString();
    EXPECT_TRUE(spy->written.endsWith("Screenshots/")) << spy->written.toStdString();
    // The text plus the icon must fit inside the edit field that the style reports.
    EXPECT_LE(box.fontMetrics().horizontalAdvance(spy->written) + spy->iconWidth, spy->field.width());
    EXPECT_EQ(path, box.toolTip());
    // The box does not own a style given to setStyle, so it is reset before the spy is deleted.
    box.setStyle(nullptr);
    delete spy;
}

TEST(ZComboBox, DisplayTextWinsAndWidensMinimum)
{
    ZComboBox box;
    box.addItems({"a", "b"});
    box.setEliding(false);
    // The widths are taken with eliding off, so only the display text can change them.
    const int plainWidth = box.minimumSizeHint().width();
    const int plainHeight = box.minimumSizeHint().height();
    QSignalSpy changed(&box, &ZComboBox::displayTextChanged);
    box.setDisplayText(kLongItem);
    box.setDisplayText(kLongItem);
    EXPECT_EQ(1, changed.count());
    // The minimum width grows to hold the display text plus at least 10 pixels, while the height
    // stays the same.
    EXPECT_GT(box.minimumSizeHint().width(), plainWidth);
    EXPECT_GE(box.minimumSizeHint().width(), box.fontMetrics().horizontalAdvance(kLongItem) + 10);
    EXPECT_EQ(plainHeight, box.minimumSizeHint().height());

    box.resize(60, box.sizeHint().height());
    box.setToolTip("kept");
    box.grab();
    // With eliding off, even a 60 pixel box leaves the tip as the caller set it.
    EXPECT_EQ(QString("kept"), box.toolTip());
}

TEST(ZComboBox, CustomPopupOpensAboveOrBelow)
{
    struct Case {
        int top;
        bool above;
    } cases[] = {{150, false}, {300, true}};
    for (const Case& c : cases) {
        ZComboBox box;
        box.addItem("x");
        box.resize(120, 24);
        box.move(50, c.top);
        box.show();
        QApplication::processEvents();
        // The offscreen platform may add a window frame above the box.
        const QPoint g = box.mapToGlobal(QPoint(0, 0));
        ASSERT_NEAR(c.top, g.y(), 5);

        QWidget popup;
        popup.resize(100, 200);
        box.setCustomPopup(&popup);
        box.showPopup();
        EXPECT_TRUE(popup.isVisible());
        // The expected positions are built from g rather than c.top, so a window frame does not
        // shift them. Below starts at the box's bottom edge; above starts 200 pixels over its top
        // edge.
        EXPECT_EQ(c.above ? QPoint(g.x(), g.y() - 200) : QPoint(g.x(), g.y() + box.height()), popup.pos())
            << c.top;
        box.hidePopup();
        EXPECT_FALSE(popup.isVisible());
    }
}

TEST(ZComboBox, WidePopupGrowsToWidestRow)
{
    ZComboBox box;
    box.addItems({"a", kLongItem});
    box.resize(80, 24);
    box.show();
    box.showPopup();
    QApplication::processEvents();
    QAbstractItemView* view = box.view();
    // The view's minimum width covers its widest row, so the popup ends up wider than the 80 pixel
    // box.
    EXPECT_GE(view->minimumWidth(), view->sizeHintForColumn(0));
    EXPECT_GT(view->width(), box.width());
    box.hidePopup();
}

TEST(ZComboBox, SwitchingWidePopupKeepsOneView)
{
    ZComboBox box;
    box.addItems({"a", "b"});
    QSignalSpy changed(&box, &ZComboBox::widePopupEnabledChanged);
    box.setWidePopupEnabled(false);
    box.setWidePopupEnabled(true);
    box.setWidePopupEnabled(true);
    // Flushes pending deferred deletions, so any view dropped with deleteLater is gone before the
    // views are counted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The false and the first true change the setting; the repeated true emits nothing.
    EXPECT_EQ(2, changed.count());
    EXPECT_EQ(1, box.findChildren<QListView*>().size());
    auto* view = dynamic_cast<AdvancedComboView*>(box.view());
    ASSERT_NE(nullptr, view);
    EXPECT_TRUE(view->isWide());
    // The view that remains still shows the box's two items.
    EXPECT_EQ(2, view->model()->rowCount());

    box.setWidePopupEnabled(false);
    EXPECT_FALSE(dynamic_cast<AdvancedComboView*>(box.view())->isWide());
}

TEST(ZComboBox, FontChangeRelaysOutRows)
{
    ZComboBox box;
    box.addItems({"a", "b"});
    QFont font = box.view()->font();
    font.setPointSize(font.pointSize() + 6);
    box.view()->setFont(font);
    QApplication::processEvents();
    QApplication::processEvents();
    // After the font change, the rows still flow top to bottom.
    EXPECT_EQ(QListView::TopToBottom, static_cast<QListView*>(box.view())->flow());
}
