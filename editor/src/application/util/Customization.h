#pragma once

// Customization values the editor shows.

#include <QString>

namespace Customization {

// The application title, for the main window's caption.
QString applicationName();
// The support address as a "mailto:" link, empty when there is none ...
QString supportMailLink();
// ... and as the bare address.
QString supportMail();

} // namespace Customization
