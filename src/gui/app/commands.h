#pragma once

#include <QObject>
#include <array>

#include "app/command_ids.h"

class QAction;

namespace tml::gui {

// The commands of menus and toolbar. A command is created once and shared by
// every menu and button that shows it.
class CommandTable : public QObject {
  Q_OBJECT
 public:
  // Creates every command, enabled where its work is built in.
  explicit CommandTable(QObject* parent);

  QAction* get(Command c) const;

 private:
  std::array<QAction*, static_cast<std::size_t>(Command::Count)> m_actions{};
};

}  // namespace tml::gui
