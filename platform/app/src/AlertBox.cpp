/*
 * Message boxes whose icon follows a numeric level, plus confirmations that can remember the
 * user's answer in a settings store, an about box with clickable links, and named prompts shown as
 * information boxes. Every box runs through RunModal. When a test answerer is set, RunModal
 * schedules it to pick a button once the modal loop is running. ConfirmationAlertBox checks the
 * store before showing anything and writes an allowed answer back after.
 */
#include <Zolvex/App/AboutBoxDialog.h>
#include <Zolvex/App/AlertBox.h>
#include <Zolvex/App/Application.h>
#include <Zolvex/App/ISettingsManager.h>
#include <Zolvex/App/PromptManager.h>
#include <Zolvex/Util/Utils.h>

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <glog/logging.h>

namespace Zolvex {
namespace App {

namespace {

// A function-local static shared by every box in the process; while it is empty, boxes are shown
// normally.
AlertBox::Answerer& TestAnswerer()
{
    static AlertBox::Answerer answerer;
    return answerer;
}

// Levels other than Warning, Question and Critical, including unknown numbers, get the information
// icon.
QMessageBox::Icon IconForLevel(int level)
{
    switch (level) {
    case AlertBox::Warning: return QMessageBox::Warning;
    case AlertBox::Question: return QMessageBox::Question;
    case AlertBox::Critical: return QMessageBox::Critical;
    default: return QMessageBox::Information;
    }
}

} // namespace

AlertBox::AlertBox(int level, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                   QWidget* parent, Qt::WindowFlags flags)
    : QMessageBox(IconForLevel(level), title, text, buttons, parent, flags)
{
}

void AlertBox::SetTestAnswerer(Answerer answerer)
{
    TestAnswerer() = std::move(answerer);
}

QMessageBox::StandardButton AlertBox::RunModal()
{
    if (TestAnswerer()) {
        QPointer<AlertBox> self(this);
        // The zero-delay timer fires inside exec()'s loop, after the box is shown. The QPointer
        // guards against a deleted box and the visibility check against one already closed. A null
        // button from the answerer closes the box with result 0 without clicking anything.
        QTimer::singleShot(0, this, [self]() {
            if (!self || !self->isVisible() || !TestAnswerer())
                return;
            QAbstractButton* button = TestAnswerer()(*self);
            if (button)
                button->click();
            else
                self->done(0);
        });
    }
    QMessageBox::exec();
    QAbstractButton* clicked = clickedButton();
    // A box closed without a button, such as through its window's close, yields NoButton.
    return clicked ? standardButton(clicked) : QMessageBox::NoButton;
}

QMessageBox::StandardButton AlertBox::Exec()
{
    return RunModal();
}

QMessageBox::StandardButton AlertBox::Exec(int level, const QString& title, const QString& text,
                                           QMessageBox::StandardButtons buttons, QWidget* parent,
                                           Qt::WindowFlags flags)
{
    AlertBox box(level, title, text, buttons, parent, flags);
    return box.Exec();
}

ConfirmationAlertBox::ConfirmationAlertBox(boost::shared_ptr<ISettingsManager> settings, int level,
                                           const QString& title, const QString& text,
                                           QMessageBox::StandardButtons buttons, QWidget* parent,
                                           Qt::WindowFlags flags)
    : AlertBox(level, title, text, buttons, parent, flags), m_settings(std::move(settings))
{
    // The checkbox is owned by the box; Exec hides it when there is no store or no id.
    setCheckBox(new QCheckBox(tr("Don't ask again"), this));
}

void ConfirmationAlertBox::SetConfirmationId(const QString& id)
{
    m_id = id;
}

void ConfirmationAlertBox::SetConfirmationText(const QString& text)
{
    checkBox()->setText(text);
}

void ConfirmationAlertBox::SetRememberOnly(QMessageBox::StandardButton button)
{
    m_rememberOnly = button;
}

// Only a button the box offers can be remembered. With SetRememberOnly, just that button counts.
// Otherwise any accept- or yes-role button counts, so Ok and Yes are stored but No and Cancel are
// not, and the box asks again next time.
bool ConfirmationAlertBox::MayRemember(QMessageBox::StandardButton button) const
{
    if (button == QMessageBox::NoButton || !(standardButtons() & button))
        return false;
    if (m_rememberOnly != QMessageBox::NoButton)
        return button == m_rememberOnly;
    const QMessageBox::ButtonRole role = buttonRole(this->button(button));
    return role == QMessageBox::AcceptRole || role == QMessageBox::YesRole;
}

QMessageBox::StandardButton ConfirmationAlertBox::RememberedAnswer() const
{
    if (!m_settings || m_id.isEmpty())
        return QMessageBox::NoButton;
    // An absent key reads as NoButton. A stored value that the box no longer offers, or may not
    // remember, is ignored, so the box is shown.
    const auto answer = QMessageBox::StandardButton(m_settings->GetInt(m_id.toStdString(), QMessageBox::NoButton));
    return MayRemember(answer) ? answer : QMessageBox::NoButton;
}

QMessageBox::StandardButton ConfirmationAlertBox::Exec()
{
    // A remembered answer returns without showing the box, even while a test answerer is set.
    const QMessageBox::StandardButton remembered = RememberedAnswer();
    if (remembered != QMessageBox::NoButton) {
        VLOG(1) << "Confirmation '" << m_id.toStdString() << "' answered from the store";
        return remembered;
    }
    checkBox()->setVisible(m_settings && !m_id.isEmpty());
    const QMessageBox::StandardButton answer = RunModal();
    // Written only when the user ticked the box and MayRemember allows the answer; a NoButton
    // answer from closing is never stored.
    if (m_settings && !m_id.isEmpty() && checkBox()->isChecked() && MayRemember(answer))
        m_settings->SetInt(m_id.toStdString(), int(answer));
    return answer;
}

AboutBoxDialog::AboutBoxDialog(const QString& name, const QString& text, const QString& homeLink, QWidget* parent)
    : AlertBox(Information, tr("About %1").arg(name), QString(), QMessageBox::Ok, parent)
{
    // The name is HTML-escaped but `text` goes in as rich text unchanged. The home link is escaped
    // for both its href and its shown label.
    QString body = QStringLiteral("<b>%1</b>").arg(name.toHtmlEscaped());
    if (!text.isEmpty())
        body += QStringLiteral("<p>%1</p>").arg(text);
    if (!homeLink.isEmpty())
        body += QStringLiteral("<p><a href=\"%1\">%2</a></p>").arg(homeLink.toHtmlEscaped(), homeLink.toHtmlEscaped());
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    setText(body);
    // The box's text label is looked up by its object name so its links route through OpenUrl,
    // which reports a link that cannot open.
    Zolvex::Util::OpenLinksThroughOpenUrl(findChild<QLabel*>(QStringLiteral("qt_msgbox_label")));
}

void AboutBoxDialog::ShowAbout(const QString& name, const QString& text, const QString& homeLink, bool withIcon,
                               QWidget* parent)
{
    AboutBoxDialog box(name, text, homeLink, parent);
    // The customization's icon replaces the level icon only when it is not null; without an
    // application or customization manager the level icon stays.
    if (withIcon) {
        Application* app = Application::Instance();
        if (app && app->GetCustomizationManager()) {
            const QPixmap icon = app->GetCustomizationManager()->GetApplicationIcon();
            if (!icon.isNull())
                box.setIconPixmap(icon);
        }
    }
    box.Exec();
}

void PromptManager::RegisterPrompt(const QString& id, const QString& title, const QString& text)
{
    m_prompts[id] = Prompt{title, text};
}

bool PromptManager::HasPrompt(const QString& id) const
{
    return m_prompts.contains(id);
}

// An unknown id is logged and returns false without showing anything; otherwise true is returned
// once the modal box has closed.
bool PromptManager::ShowPrompt(const QString& id, QWidget* parent)
{
    const auto it = m_prompts.constFind(id);
    if (it == m_prompts.constEnd()) {
        LOG(WARNING) << "No prompt registered under '" << id.toStdString() << "'";
        return false;
    }
    AlertBox box(AlertBox::Information, it->title, it->text, QMessageBox::Ok, parent);
    box.Exec();
    return true;
}

} // namespace App
} // namespace Zolvex
