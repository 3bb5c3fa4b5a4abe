#include "application/util/Workaround.h"

#include <Zolvex/Util/MacWindowHelpers.h>

#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimeEdit>

#include <glog/logging.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/resource.h>

namespace Workaround {
namespace Ui {

namespace {

// One delegate for every combo box of the program, owned by the application
// object (made again for a later application object).
QStyledItemDelegate* sharedDelegate()
{
    static QPointer<QStyledItemDelegate> delegate;
    if (!delegate)
        delegate = new QStyledItemDelegate(qApp);
    return delegate;
}

} // namespace

void apply(QWidget* window)
{
    QStyledItemDelegate* delegate = sharedDelegate();
    for (QWidget* child : window->findChildren<QWidget*>())
        Zolvex::Util::RemoveMacFocusBorder(child);
    // The zoom button belongs to the other platform's windows; no native
    // window is made just to pass its id.
    if (!qobject_cast<QMainWindow*>(window))
        Zolvex::Util::disableWidgetZoomButton(static_cast<long>(window->effectiveWinId()));
    for (QComboBox* combo : window->findChildren<QComboBox*>())
        combo->setItemDelegate(delegate);
    for (QTimeEdit* edit : window->findChildren<QTimeEdit*>())
        edit->setCurrentSection(QDateTimeEdit::SecondSection);
    window->setWindowFlags(window->windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

} // namespace Ui

namespace System {

void apply()
{
    struct rlimit limits;
    getrlimit(RLIMIT_NOFILE, &limits);
    LOG(INFO) << "Limits for open files per proc: " << static_cast<int32_t>(limits.rlim_cur) << ":"
              << static_cast<int32_t>(limits.rlim_max);
    const int32_t hard = static_cast<int32_t>(limits.rlim_max);
    const rlim_t soft = hard > 0 ? limits.rlim_max : rlim_t(10240);
    LOG(INFO) << "Setting limits to " << static_cast<int32_t>(soft);
    limits.rlim_cur = soft;
    if (setrlimit(RLIMIT_NOFILE, &limits) != 0) {
        LOG(INFO) << "Setting limits failed: " << std::strerror(errno);
        return;
    }
    LOG(INFO) << "Success";
    getrlimit(RLIMIT_NOFILE, &limits);
    LOG(INFO) << "Limits for open files per proc: " << static_cast<int32_t>(limits.rlim_cur) << ":"
              << static_cast<int32_t>(limits.rlim_max);
}

} // namespace System
} // namespace Workaround
