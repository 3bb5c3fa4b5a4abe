// Modal message boxes. Every box of this layer runs through AlertBox's modal
// loop, where one test hook can answer it without a person.
#pragma once

#include <QMessageBox>
#include <boost/shared_ptr.hpp>
#include <functional>

namespace Zolvex {
namespace App {

class ISettingsManager;

class AlertBox : public QMessageBox
{
    Q_OBJECT
public:
    enum Level { Information = 0, Warning = 1, Question = 2, Critical = 3 };

    AlertBox(int level, const QString& title, const QString& text,
             QMessageBox::StandardButtons buttons = QMessageBox::Ok, QWidget* parent = nullptr,
             Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    // Runs the box modally; the standard button that closed it, or NoButton
    // (an added button, or closed without a button: see clickedButton()).
    virtual QMessageBox::StandardButton Exec();

    static QMessageBox::StandardButton Exec(int level, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons, QWidget* parent,
                                            Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    // Test hook: while set, every box shown by this layer is handed to it as
    // soon as its modal loop runs; the returned button is clicked, and a null
    // button closes the box without one.
    typedef std::function<QAbstractButton*(QMessageBox& box)> Answerer;
    static void SetTestAnswerer(Answerer answerer);

protected:
    QMessageBox::StandardButton RunModal();
};

// A box with a check box by which the user stops further asking. The answer
// given with the box ticked is kept in the store under the confirmation id
// and returned from then on without showing the box.
class ConfirmationAlertBox : public AlertBox
{
    Q_OBJECT
public:
    ConfirmationAlertBox(boost::shared_ptr<ISettingsManager> settings, int level, const QString& title,
                         const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                         QWidget* parent = nullptr,
                         Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    void SetConfirmationId(const QString& id);
    void SetConfirmationText(const QString& text);
    // Only this answer may be remembered. Unset, only accepting answers
    // (accept and yes roles) are: a remembered refusal would lock the user out.
    void SetRememberOnly(QMessageBox::StandardButton button);

    QMessageBox::StandardButton Exec() override;

    // The remembered answer for the id, or NoButton.
    QMessageBox::StandardButton RememberedAnswer() const;

private:
    bool MayRemember(QMessageBox::StandardButton button) const;

    boost::shared_ptr<ISettingsManager> m_settings;
    QString m_id;
    QMessageBox::StandardButton m_rememberOnly = QMessageBox::NoButton;
};

} // namespace App
} // namespace Zolvex
