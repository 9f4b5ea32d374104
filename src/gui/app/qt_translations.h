#pragma once

class QCoreApplication;

namespace tml::gui {

// Loads Qt's own Chinese texts (file dialogs, standard buttons, context
// menus of text fields) so that no English caption shows. False when the
// translations are not installed; the program then runs with Qt's English.
bool loadQtTranslations(QCoreApplication& app);

}  // namespace tml::gui
