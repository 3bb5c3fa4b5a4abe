// The look check finds sliders and progress bars a user cannot see: shown
// with no room, or painting nothing over their background; and buttons
// drawn dark on a light window.
#include "look_check.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QSlider>
#include <QToolButton>
#include <QTest>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace {

TEST(LookCheck, FindsControlsThatShowNothing)
{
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
             b->setStyleSheet("QToolButton { color: #e8e8e8; background: #393b40; border: 1px solid #50535a; }");
             return b;
         },
         "is drawn dark on a light window"},
        {"a blue toggle",
         [](QWidget* p) {
             auto* b = new QToolButton(p);
             b->setText("16:9");
             b->setStyleSheet("QToolButton { color: #ffffff; background: #4c6ef5; border: 1px solid #3b5bdb; }");
             return b;
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.setObjectName("window");
        auto* layout = new QHBoxLayout(&window);
        QWidget* control = c.make(&window);
        control->setObjectName("control");
        layout->addWidget(control);
        window.resize(200, 40);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QString found = LookCheck::Problems(&window).join("\n");
        if (*c.problem)
            EXPECT_TRUE(found.startsWith(QString("window: control: ") + c.problem)) << found.toStdString();
        else
            EXPECT_EQ(found.toStdString(), "");
    }
}

} // namespace
