/*
 * Builds the non-modal find-and-replace window: two text fields and buttons whose clicks are
 * passed on as the dialog's own signals, with the texts read back through the two getters.
 */
#include "editing/find_replace_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tml::gui {

FindReplaceDialog::FindReplaceDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("findReplace"));
  setWindowTitle(QStringLiteral("查找和替换"));
  // Non-modal, so the editor stays usable while the window is open.
  setModal(false);
  m_find = new QLineEdit(this);
  m_find->setObjectName(QStringLiteral("findText"));
  m_replace = new QLineEdit(this);
  m_replace->setObjectName(QStringLiteral("replaceText"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("查找内容："), m_find);
  form->addRow(QStringLiteral("替换为："), m_replace);

  auto* buttons = new QVBoxLayout;
  // Each button forwards its click straight to the given signal of this dialog.
  auto button = [&](const char* name, const char* caption, void (FindReplaceDialog::*signal)()) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    // With auto-default off on every button, Enter triggers only the default "查找下一个".
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, signal);
    buttons->addWidget(b);
    return b;
  };
  button("findNextButton", "查找下一个", &FindReplaceDialog::findNext)->setDefault(true);
  button("replaceButton", "替换", &FindReplaceDialog::replace);
  button("replaceAllButton", "全部替换", &FindReplaceDialog::replaceAll);
  auto* close = new QPushButton(QStringLiteral("关闭"), this);
  close->setAutoDefault(false);
  // Closing only hides the window; the typed texts remain for the next time.
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  buttons->addWidget(close);
  buttons->addStretch();

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(form, 1);
  layout->addLayout(buttons);
  resize(420, 150);
}

QString FindReplaceDialog::findText() const { return m_find->text(); }
QString FindReplaceDialog::replaceText() const { return m_replace->text(); }

}  // namespace tml::gui
