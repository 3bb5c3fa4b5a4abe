#pragma once

#include <QPixmap>

namespace Zolvex {
namespace App {

// Starts the program again with the same arguments (directly, no shell) and
// quits this one. askUser: ask first, with the icon when it is not null.
// False when the user declined or the new process could not be started;
// this one then keeps running.
bool RestartApplication(bool askUser, const QPixmap& icon);

} // namespace App
} // namespace Zolvex
