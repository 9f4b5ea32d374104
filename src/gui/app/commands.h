#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

class QAction;

namespace tml::gui {

// The commands of menus and toolbar by stable id. A command is created once
// and shared by every menu and button that shows it.
class CommandTable : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Creates the command; enabled says whether its work exists yet.
  QAction* add(const QString& id, const QString& caption, bool enabled = true);
  QAction* get(const QString& id) const { return m_actions.value(id); }
  QStringList ids() const { return m_order; }

 private:
  QHash<QString, QAction*> m_actions;
  QStringList m_order;
};

}  // namespace tml::gui
