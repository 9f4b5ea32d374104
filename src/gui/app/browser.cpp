/*
 * Opens an address in the system browser only after isBrowsableAddress accepts it, through an
 * opener that can be replaced.
 */
#include "app/browser.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/service_address.h"

namespace tml::gui {

std::function<void(const QUrl&)>& browserOpener() {
  // One shared opener, made on first use; assigning through the returned reference replaces it.
  static std::function<void(const QUrl&)> opener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  return opener;
}

bool openInBrowser(const QString& address) {
  if (!app::isBrowsableAddress(address.toStdString())) return false;
  browserOpener()(QUrl(address));
  return true;
}

}  // namespace tml::gui
