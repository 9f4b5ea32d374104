/*
 * Builds one QAction per Command, owned by the table, with caption, object name and enabled flag
 * taken from commandInfo; get returns that same action on every call.
 */
#include "app/commands.h"

#include <QAction>

namespace tml::gui {

CommandTable::CommandTable(QObject* parent) : QObject(parent) {
  for (std::size_t i = 0; i < m_actions.size(); ++i) {
    const CommandInfo& info = commandInfo(static_cast<Command>(i));
    auto* a = new QAction(QString::fromUtf8(info.caption), this);
    a->setObjectName(QString::fromLatin1(info.id));
    a->setEnabled(info.enabled);
    m_actions[i] = a;
  }
}

QAction* CommandTable::get(Command c) const {
  const auto i = static_cast<std::size_t>(c);
  Q_ASSERT(i < m_actions.size());
  return m_actions[i];
}

}  // namespace tml::gui
