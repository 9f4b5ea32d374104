/*
 * Enables a shared command and connects its triggered signal to work, dropped automatically once
 * context is destroyed.
 */
#include "app/feature_shell.h"

#include <QAction>

namespace tml::gui {

QAction* FeatureShell::provide(Command c, QObject* context, std::function<void()> work) {
  QAction* a = command(c);
  a->setEnabled(true);
  QObject::connect(a, &QAction::triggered, context, [work = std::move(work)] { work(); });
  return a;
}

}  // namespace tml::gui
