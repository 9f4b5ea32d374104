/*
 * Builds and runs the add-book dialog, one window with two modes. newbook fills the fields for a
 * new book and may start a search at once. openProperties loads an existing book's fields. Both
 * refill the category list from the bookshelf tree before choosing a category, and both show the
 * dialog modally only if it is not already visible. The search button and the exact switch go to a
 * DialogSearch that fills the result table and status labels. Confirm checks the four texts and
 * hands them to the bookshelf, which adds or edits depending on whether m_book is set.
 */
#include "search/add_book_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

#include "app/browser.h"
#include "app/feature_shell.h"
#include "library/bookshelf_controller.h"
#include "library/bookshelf_model.h"
#include "search/dialog_search.h"
#include "search/search_set_dialog.h"

namespace tml::gui {

namespace {

// QString::toStdString yields UTF-8, which is the form the search and library helpers take.
std::string u8(const QString& q) { return q.toStdString(); }

// One width per result column, in the header order set in buildLayout: five entries for the
// table's five columns.
constexpr int kColumnWidths[] = {100, 100, 100, 130, 150};

}  // namespace

// buildLayout must come first, because DialogSearch is given the table, the two status labels and
// the search button and would otherwise receive null pointers.
AddBookDialog::AddBookDialog(FeatureShell& shell, BookshelfController& bookshelf)
    : QDialog(shell.window()), m_shell(shell), m_bookshelf(bookshelf) {
  setObjectName(QStringLiteral("Tsbform"));
  setModal(true);
  buildLayout();
  m_search = new DialogSearch(shell, {m_srlv, m_status1, m_status2, m_sbb}, this);
  // The switch is forwarded live, so ticking it during a running search affects the comparisons
  // still to come.
  connect(m_zhunqs, &QCheckBox::toggled, m_search, &DialogSearch::setExact);
  connect(m_searchConfig, &QPushButton::clicked, this, [this] {
    // Before setRuleEditor the button is disabled, and the null check also covers a click that
    // arrives first.
    if (m_ruleEditor) m_ruleEditor->showModal();
  });
  connect(m_open, &QToolButton::clicked, this, &AddBookDialog::openAddress);
  connect(m_sbb, &QPushButton::clicked, this, &AddBookDialog::sbbClick);
  connect(m_dob, &QPushButton::clicked, this, &AddBookDialog::confirm);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  // A double-clicked result row copies its name, author and address into the fields.
  connect(m_srlv, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { useResultRow(row); });
}

AddBookDialog::~AddBookDialog() = default;

void AddBookDialog::setRuleEditor(SearchSetDialog* editor) {
  m_ruleEditor = editor;
  // A null editor disables the button again.
  m_searchConfig->setEnabled(editor != nullptr);
}

void AddBookDialog::buildLayout() {
  auto line = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  m_bookn = line("bookn");
  m_authorn = line("authorn");
  m_bookm = line("bookm");
  m_bookt = new QComboBox(this);
  m_bookt->setObjectName(QStringLiteral("bookt"));
  m_bookt->setEditable(false);
  m_open = new QToolButton(this);
  m_open->setObjectName(QStringLiteral("openurl"));
  m_open->setIcon(style()->standardIcon(QStyle::SP_DirLinkIcon));
  m_open->setToolTip(QStringLiteral("在浏览器中打开目录地址"));

  m_downt = new QCheckBox(QStringLiteral("不再更新"), this);
  m_downt->setObjectName(QStringLiteral("downt"));
  m_zhunqs = new QCheckBox(QStringLiteral("准确搜索"), this);
  m_zhunqs->setObjectName(QStringLiteral("zhunqs"));
  m_sbt = new QComboBox(this);
  m_sbt->setObjectName(QStringLiteral("sbt"));
  m_sbt->addItems({QStringLiteral("书名"), QStringLiteral("作者")});
  m_sbt->setCurrentIndex(0);

  auto button = [this](const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  m_sbb = button(QStringLiteral("搜索"), "sbb");
  m_searchConfig = button(QStringLiteral("搜索配置"), "searchConfig");
  m_dob = button(QStringLiteral("确认添加"), "dob");
  m_cancel = button(QStringLiteral("取消"), "cancel");
  // Enter in the fields confirms; confirm itself does nothing until the
  // name, the category and the address are given.
  m_dob->setDefault(true);
  // Without this, Enter in a field could trigger the search button instead of the default confirm
  // button.
  m_sbb->setAutoDefault(false);
  // Stays disabled until setRuleEditor receives a non-null editor.
  m_searchConfig->setEnabled(false);

  auto* fields = new QGridLayout;
  auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
  fields->addWidget(label("小说名称："), 0, 0);
  fields->addWidget(m_bookn, 0, 1);
  fields->addWidget(label("作者："), 0, 2);
  fields->addWidget(m_authorn, 0, 3);
  fields->addWidget(label("分类："), 1, 0);
  fields->addWidget(m_bookt, 1, 1);
  fields->addWidget(label("小说目录："), 1, 2);
  auto* address = new QHBoxLayout;
  address->setSpacing(2);
  address->addWidget(m_bookm, 1);
  address->addWidget(m_open);
  fields->addLayout(address, 1, 3);
  fields->setColumnStretch(1, 2);
  fields->setColumnStretch(3, 3);

  auto* actions = new QHBoxLayout;
  actions->addWidget(m_downt);
  actions->addWidget(m_zhunqs);
  actions->addSpacing(8);
  actions->addWidget(label("搜索方式："));
  actions->addWidget(m_sbt);
  actions->addWidget(m_sbb);
  actions->addWidget(m_searchConfig);
  actions->addStretch(1);
  actions->addWidget(m_dob);
  actions->addWidget(m_cancel);

  m_srlv = new QTableWidget(0, 5, this);
  m_srlv->setObjectName(QStringLiteral("srlv"));
  m_srlv->setHorizontalHeaderLabels({QStringLiteral("书名"), QStringLiteral("网站"), QStringLiteral("作者"),
                                     QStringLiteral("最新章节"), QStringLiteral("目录地址")});
  // The loop bound of 5 matches both the table's column count and the size of kColumnWidths.
  for (int i = 0; i < 5; ++i) m_srlv->setColumnWidth(i, kColumnWidths[i]);
  m_srlv->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_srlv->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_srlv->setSelectionMode(QAbstractItemView::SingleSelection);
  m_srlv->setShowGrid(true);
  m_srlv->verticalHeader()->hide();
  m_srlv->horizontalHeader()->setStretchLastSection(true);

  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("sbstatus"));
  status->setSizeGripEnabled(false);
  // The labels are children of the status bar. status1 has a fixed width and status2 takes the
  // remaining stretch, aligned right.
  m_status1 = new QLabel(status);
  m_status1->setObjectName(QStringLiteral("status1"));
  m_status1->setFixedWidth(500);
  m_status2 = new QLabel(status);
  m_status2->setObjectName(QStringLiteral("status2"));
  m_status2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  status->addWidget(m_status1);
  status->addWidget(m_status2, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(actions);
  layout->addWidget(m_srlv, 1);
  layout->addWidget(status);
  resize(760, 420);
  setMinimumSize(700, 300);
}

void AddBookDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The dialog is reused: without this the focus stays where the last
  // opening left it (often "取消"), and typing goes there.
  m_bookn->setFocus(Qt::OtherFocusReason);
}

void AddBookDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // However the dialog goes away, a search it runs ends with it; a window
  // system's minimising is no closing.
  if (!event->spontaneous()) m_search->stop();
}

// Clears the list and refills it with the names of the root's direct children, in tree order. With
// no root or no children, the list stays empty and has no current item.
void AddBookDialog::sametype() {
  m_bookt->clear();
  if (ShelfNode* root = m_bookshelf.model()->root())
    for (const auto& c : root->children) m_bookt->addItem(c->item.name);
  if (m_bookt->count() > 0) m_bookt->setCurrentIndex(0);
}

// Collects the combo's item texts in order and lets presetCategoryIndex choose the index for name.
// Call this after sametype so it sees the current list.
void AddBookDialog::selectCategory(const QString& name) {
  std::vector<std::string> names;
  for (int i = 0; i < m_bookt->count(); ++i) names.push_back(u8(m_bookt->itemText(i)));
  m_bookt->setCurrentIndex(search::presetCategoryIndex(names, u8(name)));
}

// A null m_book marks new mode. confirm reads it to choose newbook_do over editbook_do.
void AddBookDialog::newbook(const QString& name, const QString& author, ExactSearch exact, const QString& url,
                            const QString& category) {
  m_book = nullptr;
  sametype();
  setWindowTitle(QStringLiteral("新增小说"));
  m_dob->setText(QStringLiteral("确认添加"));
  // The no-update box is meaningful only for an existing book, so new mode hides it.
  m_downt->hide();
  m_bookn->setText(name);
  m_authorn->setText(author);
  selectCategory(category);
  m_bookm->setText(url);
  m_zhunqs->setChecked(exact == ExactSearch::On);
  // newbookAutoSearch decides from the three texts whether to search, and by which field.
  // AutoSearch::None leaves the table as it is.
  autoSearch(search::newbookAutoSearch(u8(name), u8(author), u8(url)));
  // If the dialog is already open, the fields are refilled and no second modal loop starts.
  if (!isVisible()) exec();
}

// A null node or a node that is not a book is ignored, and the dialog keeps its previous mode.
void AddBookDialog::openProperties(ShelfNode* book) {
  if (!book || !book->isBook()) return;
  m_book = book;
  // The bookshelf learns which node editbook_do will change when confirm runs.
  m_bookshelf.setEditnode(book);
  sametype();
  setWindowTitle(QStringLiteral("小说属性"));
  m_dob->setText(QStringLiteral("确认修改"));
  m_downt->show();
  m_bookn->setText(book->item.name);
  m_authorn->setText(book->item.authorname);
  m_bookm->setText(book->item.muluurl);
  // A downtype of 1 ticks the box, and confirm writes 1 or 0 back.
  m_downt->setChecked(book->item.downtype == 1);
  // Properties mode always starts with exact search on, whatever the last opening left.
  m_zhunqs->setChecked(true);
  // A book without a parent passes an empty name to selectCategory.
  selectCategory(book->parent ? book->parent->item.name : QString());
  if (!isVisible()) exec();
}

void AddBookDialog::autoSearch(search::AutoSearch how) {
  if (how == search::AutoSearch::None) return;
  // Index 0 is the name search and index 1 the author search, matching the item order added to
  // m_sbt.
  m_sbt->setCurrentIndex(how == search::AutoSearch::ByName ? 0 : 1);
  sbbClick();
}

void AddBookDialog::sbbClick() {
  // Any index other than 1 searches by name.
  const auto type = m_sbt->currentIndex() == 1 ? search::SearchType::ByAuthor : search::SearchType::ByName;
  // While a search runs, the same click stops it instead, because DialogSearch::click checks
  // running().
  m_search->click(type, m_bookn->text(), m_authorn->text(), m_zhunqs->isChecked());
}

void AddBookDialog::openAddress() {
  // Surrounding spaces are dropped, so an address of only spaces opens nothing.
  const QString address = m_bookm->text().trimmed();
  if (!address.isEmpty()) openInBrowser(address);
}

void AddBookDialog::confirm() {
  const QString name = m_bookn->text();
  const QString author = m_authorn->text();
  const QString url = m_bookm->text();
  const QString category = m_bookt->currentText();
  // A non-empty problem result leaves the dialog open and stores nothing.
  if (library::newBookProblem({u8(name), u8(author), u8(url), u8(category)})) return;
  // On a failure the dialog stays open with the input.
  const bool stored = m_book ? m_bookshelf.editbook_do(name, author, m_downt->isChecked() ? 1 : 0, url, category)
                             : m_bookshelf.newbook_do(name, author, library::DuplicateCheck::allow,
                                                      library::DownType::updated, url, category);
  // Only a successful store closes the dialog with accept.
  if (stored) accept();
}

void AddBookDialog::appendResult(const QStringList& columns) { DialogSearch::appendRow(m_srlv, columns); }

// Reads columns 0, 2 and 4, which hold book name, author and table-of-contents address. A missing
// cell gives an empty text.
void AddBookDialog::useResultRow(int row) {
  auto text = [this, row](int column) {
    const QTableWidgetItem* item = m_srlv->item(row, column);
    return item ? item->text() : QString();
  };
  m_bookn->setText(text(0));
  m_authorn->setText(text(2));
  m_bookm->setText(text(4));
}

}  // namespace tml::gui
