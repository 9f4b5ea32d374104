#pragma once

#include <QString>
#include <functional>

class QUrl;

namespace tml::gui {

// Opens an address in the default browser; anything but http(s) is ignored.
bool openInBrowser(const QString& address);
// What opens an address outside the program; tests replace it.
std::function<void(const QUrl&)>& browserOpener();

}  // namespace tml::gui
