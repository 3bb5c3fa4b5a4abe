#pragma once

#include <Zolvex/App/AlertBox.h>

namespace Zolvex {
namespace App {

// The product's name and version, a text and a link to the home page.
class AboutBoxDialog : public AlertBox
{
    Q_OBJECT
public:
    AboutBoxDialog(const QString& name, const QString& text, const QString& homeLink, QWidget* parent);

    // withIcon: show the application icon of the customization manager.
    static void ShowAbout(const QString& name, const QString& text, const QString& homeLink,
                          bool withIcon, QWidget* parent);
};

} // namespace App
} // namespace Zolvex
