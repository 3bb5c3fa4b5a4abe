// The recorder's application-wide menu bar. Only its identity is declared
// here: a QObject (so the action controller can hold a guarded pointer to it)
// that answers the menu-bar control interface. The menus and their commands
// come with the full menu bar.
#pragma once

#include "ApplicationController/IMenuBarController.h"

#include <QObject>

namespace Zolvex {
namespace Pindrel {

class MainMenuBar : public QObject, public IMenuBarController
{
    Q_OBJECT

public:
    explicit MainMenuBar(QObject* parent = nullptr) : QObject(parent) {}
    ~MainMenuBar() override {}
};

} // namespace Pindrel
} // namespace Zolvex
