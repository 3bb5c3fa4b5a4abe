/*
 * Restarts the running program, optionally after a Yes/No question with a custom icon. It starts a
 * detached copy of the same executable with the same arguments, then asks the event loop to quit.
 * It returns false when the user declines or the new process cannot be started. In both of those
 * cases this process keeps running.
 */
#include <Zolvex/App/AlertBox.h>
#include <Zolvex/App/Restart.h>

#include <QCoreApplication>
#include <QProcess>
#include <glog/logging.h>

namespace Zolvex {
namespace App {

bool RestartApplication(bool askUser, const QPixmap& icon)
{
    if (askUser) {
        AlertBox box(AlertBox::Question, QString(),
                     QCoreApplication::translate("Zolvex::App", "The application needs to restart. Restart now?"),
                     QMessageBox::Yes | QMessageBox::No);
        if (!icon.isNull())
            box.setIconPixmap(icon);
        if (box.Exec() != QMessageBox::Yes)
            return false;
    }
    const QString program = QCoreApplication::applicationFilePath();
    // mid(1) drops the program name, which arguments() lists first.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // The program and its arguments go to the new process as they are: no shell.
    if (!QProcess::startDetached(program, arguments)) {
        LOG(ERROR) << "Restart failed: could not start " << program.toStdString();
        return false;
    }
    LOG(INFO) << "Restarting " << program.toStdString();
    // quit() only asks the event loop to exit, so the caller still receives true and code after it
    // runs.
    QCoreApplication::quit();
    return true;
}

} // namespace App
} // namespace Zolvex
