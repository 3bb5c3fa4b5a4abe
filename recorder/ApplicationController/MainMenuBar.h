// The recorder's menu bar: wires the entries that the capture panel's form
// creates to the main controller, the settings and the links, puts the
// global hotkeys on the recording entries and refreshes check marks and
// enabled states each time a menu opens.
#pragma once

#include "ApplicationController/IMenuBarController.h"

#include <QObject>
#include <QString>
#include <string>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace Zolvex {
namespace Pindrel {

class IMainController;
class LinksManager;

class MainMenuBar : public QObject, public IMenuBarController
{
    Q_OBJECT

public:
    // The bar must already hold the five menus with their entries.
    MainMenuBar(QMenuBar* bar, IMainController* controller);
    ~MainMenuBar() override {}

    void SetEnabled(MainItem menu, int item, bool enabled) override;
    void UpdateShortcuts(IGeneralSettingsController const& settings) override;
    // The capture panel and the review window; nothing else.
    bool canManipulateWithWidget(QWidget* widget) const;

    // How the open-project dialog asks for a folder; tests answer it themselves.
    typedef QString (*ProjectChooser)(QWidget* parent, const QString& caption, const QString& folder,
                                      const QString& filter);
    static void SetProjectChooser(ProjectChooser chooser);

protected:
    // For test doubles of the interface.
    MainMenuBar() : m_bar(nullptr), m_controller(nullptr) {}

private slots:
    void onAbout();
    void onPreferences();
    void onFAQ();
    void onGetMoreZolvexSoftware();
    void onCheckUpdate();
    void onHideItself();
    void onHideOthers();
    void onQuit();
    void onSelectCaptureArea();
    void onStartRecording();
    void onStopRecording();
    void onTakeScreenshot();
    void onOpenCapturedFile();
    void onCloseWindow();
    void onRecordKeystokes(bool checked);
    void onShowCursor(bool checked);
    void onUseClickSounds(bool checked);
    void onHighlightClicks(bool checked);
    void onHighlightCursor(bool checked);
    void onMinimize();
    void onZoom();
    void onBringAllToFront();
    void onHelp();
    void onZolvexForum();
    void onContactSupport();
    void onUpdateMenuInfo();

private:
    void CreateMenu();
    QMenu* Menu(MainItem menu) const;
    QAction* Item(MainItem menu, int item) const;
    // The active window when it is one of ours, else null.
    QWidget* OurActiveWindow() const;
    QString Link(QString (LinksManager::*getter)(const std::string&) const) const;
    void OpenLink(const QString& url);

    QMenuBar* m_bar;
    IMainController* m_controller;
};

} // namespace Pindrel
} // namespace Zolvex
