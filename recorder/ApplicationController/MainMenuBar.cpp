/*
 * Binds the entries of a menu bar that already exists to the main controller, the general settings
 * and the links manager, finding each menu by its position in the bar and each entry by position
 * or by object name. The constructor wires every menu once through CreateMenu and then copies the
 * global hotkeys onto the capture entries; UpdateShortcuts can be called again when those hotkeys
 * change. Opening the window, capture or effects menu runs onUpdateMenuInfo, which enables window
 * commands only for our own windows and resets the effects check marks from the settings. Opening
 * a project goes through a chooser function that all instances share and that tests may replace.
 */
#include "ApplicationController/MainMenuBar.h"

#include "ApplicationController/ActionController.h"
#include "ApplicationController/IMainController.h"
#include "ApplicationController/LinksManager.h"
#include "Settings/IGeneralSettingsController.h"
#include "Settings/IUserSettingsController.h"
#include "UI/MainWindow/MainWindow.h"
#include "Utils/GlobalEventListener.h"
#include "Utils/GuardedCall.h"

#include <Zolvex/App/Application.h>
#include <Zolvex/App/ILinksManager.h>
#include <Zolvex/App/UpdateManager.h>
#include <Zolvex/Util/MacWindowHelpers.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <glog/logging.h>

namespace Zolvex {
namespace Pindrel {

namespace {

QString DefaultProjectChooser(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    // A project is a folder ending in ".zpnproj"; the dialog shows folders
    // by that name and lets the user pick one.
    QFileDialog dialog(parent, caption, folder, filter);
    // Directory mode, because the project is a folder and not a file.
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Cancel and an accepted dialog with no selection both give an empty string, which the caller
    // reads as nothing chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// One chooser for the whole process, shared by every MainMenuBar, and not owned by any instance.
MainMenuBar::ProjectChooser g_projectChooser = &DefaultProjectChooser;

// The fixed context makes these strings use the class's own translation entries, even though this
// is a free function.
QString Tr(const char* text) { return QCoreApplication::translate("Zolvex::Pindrel::MainMenuBar", text); }

} // namespace

void MainMenuBar::SetProjectChooser(ProjectChooser chooser)
{
    // A null chooser puts the default dialog back, so the pointer is never null when
    // onOpenCapturedFile calls it.
    g_projectChooser = chooser ? chooser : &DefaultProjectChooser;
}

// The controller must be non-null and the bar already filled: both CreateMenu and UpdateShortcuts
// index its menus and entries without checking.
MainMenuBar::MainMenuBar(QMenuBar* bar, IMainController* controller)
    : QObject(nullptr), m_bar(bar), m_controller(controller)
{
    CreateMenu();
    UpdateShortcuts(*m_controller->GetUserSettingsController()->GetGeneralSettingsController());
}

QMenu* MainMenuBar::Menu(MainItem menu) const
{
    const QList<QAction*> menus = m_bar->actions();
    // The enum's integer value is the menu's position in the bar; QList::value gives null for a
    // position past the end, so a missing menu yields null rather than a crash.
    return menus.value(int(menu)) ? menus.value(int(menu))->menu() : nullptr;
}

QAction* MainMenuBar::Item(MainItem menu, int item) const
{
    QMenu* m = Menu(menu);
    return m ? m->actions().value(item) : nullptr;
}

void MainMenuBar::SetEnabled(MainItem menu, int item, bool enabled)
{
    if (QAction* action = Item(menu, item))
        action->setEnabled(enabled);
}

void MainMenuBar::UpdateShortcuts(IGeneralSettingsController const& settings)
{
    // Hotkeys are stored as portable text, for example "Ctrl+Shift+R"; an empty string gives an
    // empty sequence, which removes the shortcut.
    const QKeySequence startStop(settings.GetGlobalHotkeyStartStopCapture(), QKeySequence::PortableText);
    const QKeySequence screenshot(settings.GetGlobalHotkeyTakeScreenshot(), QKeySequence::PortableText);
    // Start and stop share one key, so the same hotkey shows on both entries.
    Item(CaptureMenu, 2)->setShortcut(startStop);
    Item(CaptureMenu, 3)->setShortcut(startStop);
    Item(CaptureMenu, 4)->setShortcut(screenshot);
}

bool MainMenuBar::canManipulateWithWidget(QWidget* widget) const
{
    if (!widget)
        return false;
    // The editor window is recognised by its class name through the meta-object, so renaming that
    // class would make this return false without any build error.
    return qobject_cast<MainWindow*>(widget) != nullptr || widget->inherits("Zolvex::Pindrel::EditorWindow");
}

QWidget* MainMenuBar::OurActiveWindow() const
{
    QWidget* active = QApplication::activeWindow();
    return canManipulateWithWidget(active) ? active : nullptr;
}

void MainMenuBar::CreateMenu()
{
    // On this desktop every window has its own menu bar: the bar stays in
    // the capture panel, and its first menu carries the application's name.
    QMenu* app = Menu(ApplicationMenu);
    // An empty application name falls back to a fixed title, so the first menu is never left
    // without a title.
    app->setTitle(QApplication::applicationName().isEmpty() ? QStringLiteral("Pindrel")
                                                            : QApplication::applicationName());
    // Entries are reached by fixed positions in the form's action list. Reordering or inserting
    // entries in the form shifts these indices and connects the slots to the wrong entries.
    const QList<QAction*> a = app->actions();
    connect(a[0], &QAction::triggered, this, &MainMenuBar::onAbout);
    connect(a[1], &QAction::triggered, this, &MainMenuBar::onPreferences);
    connect(a[2], &QAction::triggered, this, &MainMenuBar::onFAQ);
    connect(a[4], &QAction::triggered, this, &MainMenuBar::onGetMoreZolvexSoftware);
    connect(a[6], &QAction::triggered, this, &MainMenuBar::onCheckUpdate);
    connect(a[8], &QAction::triggered, this, &MainMenuBar::onHideItself);
    connect(a[9], &QAction::triggered, this, &MainMenuBar::onHideOthers);
    connect(a[11], &QAction::triggered, this, &MainMenuBar::onQuit);
    a[1]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    a[8]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    a[9]->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H));
    a[11]->setShortcut(QKeySequence::Quit);
    // The menus live in the window here: the quit key answers in any of our
    // windows, also when no control in them has the keyboard focus.
    a[11]->setShortcutContext(Qt::WindowShortcut);

    QMenu* window = Menu(WindowMenu);
    // Enabled states and check marks are refreshed just before a menu opens, not kept current the
    // whole time.
    connect(window, &QMenu::aboutToShow, this, &MainMenuBar::onUpdateMenuInfo);
    const QList<QAction*> w = window->actions();
    w[0]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(w[0], &QAction::triggered, this, &MainMenuBar::onMinimize);
    connect(w[1], &QAction::triggered, this, &MainMenuBar::onZoom);
    connect(w[3], &QAction::triggered, this, &MainMenuBar::onBringAllToFront);

    // A link entry that leads nowhere is offered disabled, not as a silent no-op.
    a[2]->setEnabled(!Link(&LinksManager::GetFaqURL).isEmpty());
    a[4]->setEnabled(!Link(&LinksManager::GetMoreZolvexSoftwareURL).isEmpty());
    // Likewise the update check without an update feed.
    a[6]->setEnabled(Zolvex::App::UpdateManager::HasFeed());
    QMenu* help = Menu(HelpMenu);
    // Help entries are matched by object name rather than by position; entries with any other name
    // stay as the form made them. FAQ and the software link also sit in the application menu,
    // connected to the same slots.
    for (QAction* action : help->actions()) {
        if (action->objectName() == "actionZolvex_Pindrel_Help") {
            connect(action, &QAction::triggered, this, &MainMenuBar::onHelp);
            action->setEnabled(!Link(&LinksManager::GetHelpURL).isEmpty());
        } else if (action->objectName() == "actionZolvex_Forum") {
            connect(action, &QAction::triggered, this, &MainMenuBar::onZolvexForum);
            // The forum entry is made visible here, because it may be hidden in the form.
            action->setVisible(true);
            action->setEnabled(!Link(&LinksManager::GetForumURL).isEmpty());
        } else if (action->objectName() == "actionFAQ") {
            connect(action, &QAction::triggered, this, &MainMenuBar::onFAQ);
            action->setEnabled(!Link(&LinksManager::GetFaqURL).isEmpty());
        } else if (action->objectName() == "actionGet_More_Zolvex_Software") {
            connect(action, &QAction::triggered, this, &MainMenuBar::onGetMoreZolvexSoftware);
            action->setEnabled(!Link(&LinksManager::GetMoreZolvexSoftwareURL).isEmpty());
        }
    }

    QMenu* capture = Menu(CaptureMenu);
    // The capture and effects menus use the same refresh as the window menu.
    connect(capture, &QMenu::aboutToShow, this, &MainMenuBar::onUpdateMenuInfo);
    const QList<QAction*> c = capture->actions();
    connect(c[2], &QAction::triggered, this, &MainMenuBar::onStartRecording);
    connect(c[3], &QAction::triggered, this, &MainMenuBar::onStopRecording);
    connect(c[6], &QAction::triggered, this, &MainMenuBar::onOpenCapturedFile);
    c[6]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(c[0], &QAction::triggered, this, &MainMenuBar::onSelectCaptureArea);
    connect(c[4], &QAction::triggered, this, &MainMenuBar::onTakeScreenshot);
    connect(c[8], &QAction::triggered, this, &MainMenuBar::onCloseWindow);
    c[8]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));

    QMenu* effects = Menu(EffectsMenu);
    connect(effects, &QMenu::aboutToShow, this, &MainMenuBar::onUpdateMenuInfo);
    const QList<QAction*> e = effects->actions();
    // These use toggled, not triggered, and toggled also fires when onUpdateMenuInfo sets a check
    // mark from code. So each state changed there goes back to the controller or the settings. For
    // example, keystroke recording switched on without keyboard rights shows unchecked and passes
    // false to SetEnabledRecordKeystrokes.
    connect(e[0], &QAction::toggled, this, &MainMenuBar::onRecordKeystokes);
    connect(e[2], &QAction::toggled, this, &MainMenuBar::onShowCursor);
    connect(e[4], &QAction::toggled, this, &MainMenuBar::onUseClickSounds);
    connect(e[5], &QAction::toggled, this, &MainMenuBar::onHighlightClicks);
    connect(e[6], &QAction::toggled, this, &MainMenuBar::onHighlightCursor);
}

void MainMenuBar::OpenLink(const QString& url)
{
    // Without a links manager the click does nothing.
    if (LinksManager* links = m_controller->GetLinksManager())
        links->OpenUrl(url);
}

QString MainMenuBar::Link(QString (LinksManager::*getter)(const std::string&) const) const
{
    LinksManager* links = m_controller->GetLinksManager();
    // Calls the given getter through a member-function pointer, with the menu as the link source.
    // Without a manager the result is empty, which CreateMenu turns into a disabled entry.
    return links ? (links->*getter)(Zolvex::App::ILinksManager::URL_SRC_MENU) : QString();
}

void MainMenuBar::onAbout() { m_controller->ShowAboutDialog(); }
void MainMenuBar::onPreferences() { m_controller->ShowSettingsDialog(-1); }
void MainMenuBar::onFAQ() { OpenLink(Link(&LinksManager::GetFaqURL)); }
void MainMenuBar::onGetMoreZolvexSoftware() { OpenLink(Link(&LinksManager::GetMoreZolvexSoftwareURL)); }
void MainMenuBar::onCheckUpdate() { m_controller->CheckForUpdates(false); }

void MainMenuBar::onHideItself() { Zolvex::Util::hide(); }

void MainMenuBar::onHideOthers() { Zolvex::Util::hideOtherApplications(); }

void MainMenuBar::onQuit() { m_controller->RequestQuit(); }
void MainMenuBar::onSelectCaptureArea() { m_controller->StartSelectCaptureArea(); }
void MainMenuBar::onStartRecording() { m_controller->StartCapture(IMainController::Menu); }
void MainMenuBar::onStopRecording() { m_controller->StopCapture(false, IMainController::Menu); }
void MainMenuBar::onTakeScreenshot() { m_controller->TakeScreenshot(IMainController::Menu); }

void MainMenuBar::onOpenCapturedFile()
{
    // Does nothing while the action controller forbids opening, even when the shortcut is pressed.
    if (!m_controller->GetActionController().IsOpenProjectEnabled())
        return;
    // Runs before the dialog opens, so the notice goes out even if the user then cancels.
    m_controller->NotifyBeforeCloseProject();
    const QString folder =
        m_controller->GetUserSettingsController()->GetGeneralSettingsController()->GetProjectsFolderPath();
    const QString path = g_projectChooser(m_bar, Tr("Open Project"), folder, Tr("Zolvex Pindrel files (*.zpnproj)"));
    // A folder that is no recording is refused with its reason shown.
    if (!path.isEmpty())
        GuardedCall("MainMenuBar::onOpenCapturedFile", [&]() { m_controller->LoadProject(path.toUtf8().toStdString()); });
}

void MainMenuBar::onCloseWindow()
{
    // Closes only the capture panel or the editor window; with any other window active, the entry
    // does nothing.
    if (QWidget* window = OurActiveWindow())
        window->close();
}

void MainMenuBar::onRecordKeystokes(bool checked) { m_controller->SetEnabledRecordKeystrokes(checked); }

void MainMenuBar::onShowCursor(bool checked)
{
    // Click sounds and both highlight entries only mean something while the cursor is shown, so
    // they follow this check mark at once.
    SetEnabled(EffectsMenu, 4, checked);
    SetEnabled(EffectsMenu, 5, checked);
    SetEnabled(EffectsMenu, 6, checked);
    m_controller->GetUserSettingsController()->GetGeneralSettingsController()->SetShowCursor(checked);
}

void MainMenuBar::onUseClickSounds(bool checked)
{
    m_controller->GetUserSettingsController()->GetGeneralSettingsController()->SetUseClickSounds(checked);
}

void MainMenuBar::onHighlightClicks(bool checked)
{
    m_controller->GetUserSettingsController()->GetGeneralSettingsController()->SetHighlightClicks(checked);
}

void MainMenuBar::onHighlightCursor(bool checked)
{
    m_controller->GetUserSettingsController()->GetGeneralSettingsController()->SetHighlightCursor(checked);
}

void MainMenuBar::onMinimize()
{
    if (QWidget* window = OurActiveWindow())
        window->showMinimized();
}

void MainMenuBar::onZoom()
{
    // Flips between maximised and normal. onUpdateMenuInfo disables the entry for the capture
    // panel, so from the open menu only an editor window reaches it.
    if (QWidget* window = OurActiveWindow()) {
        if (window->isMaximized())
            window->showNormal();
        else
            window->showMaximized();
    }
}

void MainMenuBar::onBringAllToFront() { Zolvex::Util::activateIgnoringOtherApps(); }

void MainMenuBar::onHelp() { OpenLink(Link(&LinksManager::GetHelpURL)); }
void MainMenuBar::onZolvexForum() { OpenLink(Link(&LinksManager::GetForumURL)); }
void MainMenuBar::onContactSupport() { OpenLink(Link(&LinksManager::GetContactSupportUrl)); }

void MainMenuBar::onUpdateMenuInfo()
{
    QWidget* active = QApplication::activeWindow();
    const bool ours = canManipulateWithWidget(active);
    // Close window and minimise need one of our windows to be active; zoom also excludes the
    // capture panel.
    SetEnabled(CaptureMenu, 8, ours);
    SetEnabled(WindowMenu, 0, ours);
    SetEnabled(WindowMenu, 1, ours && qobject_cast<MainWindow*>(active) == nullptr);

    const auto settings = m_controller->GetUserSettingsController()->GetGeneralSettingsController();
    const bool keystrokes =
        settings->IsRecordKeystrokes() && Zolvex::Util::GlobalEventListener::CheckRightsToCatchKeyboard();
    Item(EffectsMenu, 0)->setChecked(keystrokes);
    Item(EffectsMenu, 2)->setChecked(settings->IsShowCursor());
    // The dependent entries are enabled only when the cursor is shown and the show-cursor entry
    // itself is enabled.
    const bool dependent = settings->IsShowCursor() && Item(EffectsMenu, 2)->isEnabled();
    SetEnabled(EffectsMenu, 4, dependent);
    Item(EffectsMenu, 4)->setChecked(settings->IsUseClickSounds());
    SetEnabled(EffectsMenu, 5, dependent);
    Item(EffectsMenu, 5)->setChecked(settings->IsHighlightClicks());
    SetEnabled(EffectsMenu, 6, dependent);
    Item(EffectsMenu, 6)->setChecked(settings->IsHighlightCursor());
}

} // namespace Pindrel
} // namespace Zolvex
