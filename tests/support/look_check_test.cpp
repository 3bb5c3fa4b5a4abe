// The look check finds sliders and progress bars a user cannot see: shown
// with no room, or painting nothing over their background; buttons drawn
// dark on a light window; text too faint for what lies behind it; and
// arrows of spin boxes and choosers that draw nothing; menu entries that
// look the same greyed out as usable.
#include "look_check.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QTest>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Each case puts one control, named "control", in a horizontal layout of a 200x40 window and shows
// it. It then checks that the joined problems begin with "window: control: " and the expected
// text, or that there are none at all. A prefix match leaves the rest of the message, such as
// sizes or colours, unpinned.
TEST(LookCheck, FindsControlsThatShowNothing)
{
    // Makes the groove, handle, bar and chunk transparent and borderless, so the control paints
    // nothing over the window's own background. Two cases share it by capturing it by reference.
    const char* blank = "QSlider::groove, QSlider::handle { background: transparent; border: none; }"
                        "QProgressBar, QProgressBar::chunk { background: transparent; border: none; }";
    const struct
    {
        const char* what;
        std::function<QWidget*(QWidget*)> make;
        const char* problem; // empty: none
    } cases[] = {
        {"a slider", [](QWidget* p) { return new QSlider(Qt::Horizontal, p); }, ""},
        {"a slider with no room",
         [](QWidget* p) {
             auto* s = new QSlider(Qt::Horizontal, p);
             // Zero width with a height of 20, which the expected message quotes as "0x20".
             s->setFixedSize(0, 20);
             return s;
         },
         "is shown with no room (0x20)"},
        {"a slider painting nothing",
         [&](QWidget* p) {
             auto* s = new QSlider(Qt::Horizontal, p);
             s->setStyleSheet(blank);
             return s;
         },
         "is not drawn"},
        {"a progress bar", [](QWidget* p) {
             auto* b = new QProgressBar(p);
             b->setValue(40);
             return b;
         }, ""},
        {"a progress bar painting nothing",
         [&](QWidget* p) {
             auto* b = new QProgressBar(p);
             b->setValue(40);
             b->setTextVisible(false);
             b->setStyleSheet(blank);
             return b;
         },
         "is not drawn"},
        {"a tool button", [](QWidget* p) {
             auto* b = new QToolButton(p);
             b->setText("?");
             return b;
         }, ""},
        {"a dark tool button",
         [](QWidget* p) {
             auto* b = new QToolButton(p);
             b->setText("?");
             // Light text on a dark fill, placed in the default light window, which is the pairing
             // the expected problem names.
             b->setStyleSheet("QToolButton { color: #e8e8e8; background: #393b40; border: 1px solid #50535a; }");
             return b;
         },
         "is drawn dark on a light window"},
        {"a blue toggle",
         [](QWidget* p) {
             auto* b = new QToolButton(p);
             b->setText("16:9");
             // Expected to pass: a strongly coloured button with white text is not to be taken as
             // one drawn dark on a light window.
             b->setStyleSheet("QToolButton { color: #ffffff; background: #4c6ef5; border: 1px solid #3b5bdb; }");
             return b;
         },
         ""},
        {"a label that reads",
         [](QWidget* p) {
             auto* l = new QLabel("Files", p);
             l->setStyleSheet("QLabel { color: #e0e0e0; background: #3a3d42; }");
             return l;
         },
         ""},
        {"a label black on dark grey",
         [](QWidget* p) {
             auto* l = new QLabel("Files", p);
             // Black text on dark grey. The expected text stops after the colours, so whatever
             // follows them in the message is not checked.
             l->setStyleSheet("QLabel { color: #000000; background: #3a3d42; }");
             return l;
         },
         "text \"Files\" is hard to read (#000000 on #3a3d42"},
        {"a spin box", [](QWidget* p) { return new QSpinBox(p); }, ""},
        {"a spin box whose arrows draw nothing",
         [](QWidget* p) {
             auto* s = new QSpinBox(p);
             // The buttons keep 16px of width, so there is room, but the arrows have no image and
             // no size. Only the up arrow is named, because the expectation is a prefix of the
             // joined list.
             s->setStyleSheet("QSpinBox { border: 1px solid #4a4d52; }"
                              "QSpinBox::up-button, QSpinBox::down-button { width: 16px; border: none; }"
                              "QSpinBox::up-arrow, QSpinBox::down-arrow { image: none; width: 0; height: 0; }");
             return s;
         },
         "up arrow is not drawn"},
        {"a chooser", [](QWidget* p) {
             auto* b = new QComboBox(p);
             b->addItem("One");
             return b;
         }, ""},
        {"a chooser whose arrow draws nothing",
         [](QWidget* p) {
             auto* b = new QComboBox(p);
             b->addItem("One");
             // The drop-down keeps its 16px width while its arrow is given no image and no size.
             b->setStyleSheet("QComboBox { border: 1px solid #4a4d52; }"
                              "QComboBox::drop-down { width: 16px; border: none; }"
                              "QComboBox::down-arrow { image: none; width: 0; height: 0; }");
             return b;
         },
         "drop-down arrow is not drawn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window per case; the control is parented to it, so both are destroyed at the end
        // of the iteration.
        QWidget window;
        window.setObjectName("window");
        auto* layout = new QHBoxLayout(&window);
        QWidget* control = c.make(&window);
        control->setObjectName("control");
        layout->addWidget(control);
        window.resize(200, 40);
        window.show();
        // Problems needs a shown window, so the check waits until the window is exposed and stops
        // the case if it never is.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QString found = LookCheck::Problems(&window).join("\n");
        // A non-empty problem text means a problem is expected.
        if (*c.problem)
            EXPECT_TRUE(found.startsWith(QString("window: control: ") + c.problem)) << found.toStdString();
        else
            EXPECT_EQ(found.toStdString(), "");
    }
}

// A message with a link reads as a link, not as its tags.
TEST(LookCheck, FindsMarkupShownAsText)
{
    // The same text goes in under each format. As plain text the tags show literally and must be
    // flagged; as rich text the link is rendered and nothing is expected.
    for (const Qt::TextFormat format : {Qt::PlainText, Qt::RichText}) {
        QWidget window;
        window.setObjectName("window");
        auto* layout = new QHBoxLayout(&window);
        auto* label = new QLabel(&window);
        label->setObjectName("label");
        label->setTextFormat(format);
        label->setText("Failed.\nAsk <a href='mailto:x'>x</a>");
        layout->addWidget(label);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QString found = LookCheck::Problems(&window).join("\n");
        if (format == Qt::PlainText)
            EXPECT_TRUE(found.startsWith("window: label: shows markup as text: ")) << found.toStdString();
        else
            EXPECT_EQ(found.toStdString(), "");
    }
}

// A box over its window: it may hide a text or leave it clear, but not
// leave a few letters beside it or cut it at its edge.
TEST(LookCheck, FindsTextsABoxOverTheWindowCovers)
{
    // Each case places a dialog over the window so that its left edge falls at a given fraction of
    // the label's width.
    const struct
    {
        const char* what;
        double left; // where the box begins, in widths of the label from its left end
        const char* problem; // empty: none
    } cases[] = {
        {"clear of the box", 1.5, ""},
        {"wholly under it", -0.2, ""},
        {"a letter beside it", 0.05, "\"Project settings:\" peeks out beside box"},
        {"cut by its edge", 0.75, "\"Project settings:\" is cut by box"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.setObjectName("window");
        auto* label = new QLabel("Project settings:", &window);
        label->setObjectName("label");
        label->move(20, 10);
        // Sizes the label to its text, so the label's width is the text's width used in the
        // placement below.
        label->adjustSize();
        // Window origin (100,100) with the label at x=20, so the label's left end sits near screen
        // x=120, which is where the box offset starts. For a label 110px wide, 0.75 puts the box
        // at 202 and covers the right quarter, so the text is cut. 0.05 puts it at 125, leaving
        // about a letter beside it. -0.2 starts before the label and hides all of it, and 1.5
        // starts past its end.
        window.setGeometry(100, 100, 600, 60);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The dialog is parented to the window, so it counts as one the window opened. It is
        // declared after the window, so it is destroyed first.
        QDialog box(&window);
        box.setObjectName("box");
        box.show();
        box.setGeometry(120 + int(c.left * label->width()), 100, 600, 60);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        const QString found = LookCheck::CoveredTexts(&window).join("\n");
        if (*c.problem)
            EXPECT_EQ("window: label: " + std::string(c.problem), found.toStdString());
        else
            EXPECT_EQ(found.toStdString(), "");
        // Without the box, nothing is covered.
        box.hide();
        EXPECT_EQ(LookCheck::CoveredTexts(&window).join("\n").toStdString(), "");
    }
}

// A greyed-out menu entry looks greyed out, in a menu of the window and in
// a menu standing open on its own.
TEST(LookCheck, FindsDisabledMenuEntriesDrawnLikeEnabledOnes)
{
    // One colour for every item, enabled or not, with a highlight only for the selected item.
    const char* dark = "QMenu { background: #393b40; color: #e8e8e8; } QMenu::item:selected { background: #4c6ef5; }";
    const struct
    {
        const char* what;
        QString style;
        const char* problem; // empty: none
    } cases[] = {
        {"the platform's look", "", ""},
        {"one colour for every entry", dark, "entry \"Undo\" is drawn the same disabled as enabled"},
        {"greyed-out entries dimmed", QString(dark) + " QMenu::item:disabled { color: #7d8087; }", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.setObjectName("window");
        auto* layout = new QHBoxLayout(&window);
        auto* bar = new QMenuBar(&window);
        layout->setMenuBar(bar);
        QMenu* menu = bar->addMenu("Edit");
        menu->setObjectName("menu");
        menu->setStyleSheet(c.style);
        // The first entry is disabled. Its mnemonic ampersand is not part of the name the expected
        // problem quotes.
        menu->addAction("&Undo")->setEnabled(false);
        menu->addAction("Redo");
        menu->addSeparator();
        menu->addAction("Select all");
        window.resize(200, 60);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QString found = LookCheck::Problems(&window).join("\n");
        if (*c.problem)
            EXPECT_TRUE(found.startsWith(QString("window: menu: ") + c.problem)) << found.toStdString();
        else
            EXPECT_EQ(found.toStdString(), "");
        // The check must leave each entry's enabled state as it found it: the first stays disabled
        // and the second enabled.
        EXPECT_FALSE(menu->actions().first()->isEnabled()) << "the entry is left as it was";
        EXPECT_TRUE(menu->actions().at(1)->isEnabled()) << "the entry is left as it was";

        // Opens the menu on its own at the window's top-left in screen coordinates and checks it
        // as a window of its own. Its problems are then prefixed with the menu's title rather than
        // "window".
        menu->popup(window.mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        const QString open = LookCheck::Problems(menu).join("\n");
        if (*c.problem)
            EXPECT_TRUE(open.startsWith(QString("menu \"Edit\": menu: ") + c.problem)) << open.toStdString();
        else
            EXPECT_EQ(open.toStdString(), "");
        // Closes the popup before the window, and with it the menu bar and menu, is destroyed at
        // the end of the iteration.
        menu->hide();
    }
}

} // namespace
