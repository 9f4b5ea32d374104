#include "app/commands.h"

#include <QAction>

namespace tml::gui {

QAction* CommandTable::add(const QString& id, const QString& caption, bool enabled) {
  if (QAction* existing = m_actions.value(id)) return existing;
  auto* a = new QAction(caption, this);
  a->setObjectName(id);
  a->setEnabled(enabled);
  m_actions.insert(id, a);
  m_order << id;
  return a;
}

}  // namespace tml::gui
