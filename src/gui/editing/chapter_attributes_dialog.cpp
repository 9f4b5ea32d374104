#include "editing/chapter_attributes_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/browser.h"
#include "app/feature_shell.h"

namespace tml::gui {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

ChapterAttributesDialog::ChapterAttributesDialog(FeatureShell& shell, QWidget* parent)
    : QDialog(parent), m_shell(shell) {
  setObjectName(QStringLiteral("zjsxform"));
  setWindowTitle(QStringLiteral("章节属性"));
  setModal(true);
  m_name = new QLineEdit(this);
  m_name->setObjectName(QStringLiteral("zjname"));
  m_volume = new QLineEdit(this);
  m_volume->setObjectName(QStringLiteral("fjname"));
  m_url = new QLineEdit(this);
  m_url->setObjectName(QStringLiteral("zjurl"));
  m_visit = new QPushButton(QStringLiteral("访问"), this);
  m_visit->setObjectName(QStringLiteral("visit"));
  m_visit->setToolTip(QStringLiteral("在浏览器中打开章节地址"));
  m_visit->setAutoDefault(false);
  connect(m_visit, &QPushButton::clicked, this, [this] {
    if (!m_url->text().trimmed().isEmpty()) openInBrowser(m_url->text().trimmed());
  });
  auto* urlRow = new QHBoxLayout;
  urlRow->addWidget(m_url, 1);
  urlRow->addWidget(m_visit);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("章节名称："), m_name);
  form->addRow(QStringLiteral("分卷名称："), m_volume);
  form->addRow(QStringLiteral("章节地址："), urlRow);

  m_save = new QPushButton(this);
  m_save->setObjectName(QStringLiteral("save"));
  m_save->setDefault(true);
  connect(m_save, &QPushButton::clicked, this, &ChapterAttributesDialog::saveClicked);
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  cancel->setObjectName(QStringLiteral("cancel"));
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_save);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  resize(460, 160);
}

int ChapterAttributesDialog::open(const Request& request) {
  m_request = request;
  m_name->setText(q(request.fields.zhangjieName));
  m_volume->setText(q(request.fields.fenjuanName));
  m_url->setText(q(request.fields.zhangjieUrl));
  m_save->setText(q(editing::modeCaption(request.mode)));
  m_name->setFocus();
  return exec();
}

void ChapterAttributesDialog::saveClicked() {
  editing::ChapterFields fields{m_name->text().toStdString(), m_volume->text().toStdString(),
                                m_url->text().toStdString()};
  library::LibraryDb* db = m_shell.db();
  // Without a library (it failed to open at start-up) nothing can be stored.
  if (!db) {
    m_shell.tsxx(q(editing::kFailedNotice));
    return;
  }
  const editing::AttributesResult result = editing::saveChapterAttributes(
      *db, m_request.mode, m_request.bookId, m_request.target, fields, m_request.storing);
  switch (result.outcome) {
    case editing::AttributesOutcome::EmptyName:
      m_shell.tsxx(q(editing::kEmptyNameNotice));
      return;
    case editing::AttributesOutcome::Failed:
      m_shell.tsxx(q(editing::kFailedNotice));
      return;
    case editing::AttributesOutcome::Saved:
      break;
  }
  Request stored = m_request;
  stored.fields = std::move(fields);
  Q_EMIT saved(stored, result);
  accept();
}

}  // namespace tml::gui
