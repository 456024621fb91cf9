#pragma once

#include <QString>

class QWidget;

namespace quendral::view {

/// The keys and mouse actions of the window, as a table (rich text).
QString keysText();

/// Shows the keys and mouse actions over `window`.
void showKeys(QWidget *window);

/// Shows the program's name, version and licence over `window`.
void showAbout(QWidget *window);

} // namespace quendral::view
