#include "library/category_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tml::gui {

CategoryDialog::CategoryDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("小说分类"));
  setModal(true);
  auto* label = new QLabel(QStringLiteral("分类名称："), this);
  m_name = new QLineEdit(this);
  m_confirm = new QPushButton(QStringLiteral("确认添加"), this);
  m_cancel = new QPushButton(QStringLiteral("取消"), this);
  m_confirm->setDefault(true);
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(m_name, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_confirm);
  buttons->addWidget(m_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addLayout(buttons);
  setMinimumWidth(300);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_confirm, &QPushButton::clicked, this, [this] {
    const QString text = m_name->text();
    if (text.trimmed().isEmpty()) return;
    if (confirmed) confirmed(text);
  });
}

void CategoryDialog::setAdding() {
  setWindowTitle(QStringLiteral("新增小说分类"));
  m_name->clear();
  m_confirm->setText(QStringLiteral("确认添加"));
}

void CategoryDialog::setRenaming(const QString& name) {
  setWindowTitle(QStringLiteral("修改小说分类"));
  m_name->setText(name);
  m_confirm->setText(QStringLiteral("确认修改"));
}

}  // namespace tml::gui
