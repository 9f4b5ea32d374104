#pragma once

#include <QDialog>
#include <QString>

#include "search/add_book_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace tml::gui {

class BookshelfController;
class DialogSearch;
class FeatureShell;
class SearchSetDialog;
struct ShelfNode;

// The switch "准确搜索" as newbook presets it.
enum class ExactSearch { Off, On };

// Tsbform: the add-book dialog. In new mode it adds a book to a category of
// the bookshelf; in properties mode it shows and changes the book being
// edited (the bookshelf's editnode). Created once and reused, so the result
// list and the check boxes keep their state between openings.
class AddBookDialog : public QDialog {
  Q_OBJECT
 public:
  AddBookDialog(FeatureShell& shell, BookshelfController& bookshelf);
  ~AddBookDialog() override;

  // newbook: prepares new mode with the four texts (each may be empty) and the
  // exact switch, and shows the dialog modally.
  void newbook(const QString& name, const QString& author, ExactSearch exact, const QString& url,
               const QString& category);
  // Properties mode for a book node; shows the dialog modally.
  void openProperties(ShelfNode* book);
  // sametype: the category list from the bookshelf tree, in tree order.
  void sametype();

  // One result row: book name, website, author, latest chapter, table-of-contents address.
  void appendResult(const QStringList& columns);
  // The window of "搜索配置"; until it is given the button stays disabled.
  void setRuleEditor(SearchSetDialog* editor);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void buildLayout();
  void selectCategory(const QString& name);
  void autoSearch(search::AutoSearch how);
  void sbbClick();
  void openAddress();
  void confirm();
  void useResultRow(int row);

  FeatureShell& m_shell;
  BookshelfController& m_bookshelf;
  // Properties mode: the book being edited, set at each opening; null in new mode.
  ShelfNode* m_book = nullptr;
  QLineEdit* m_bookn = nullptr;
  QLineEdit* m_authorn = nullptr;
  QComboBox* m_bookt = nullptr;
  QLineEdit* m_bookm = nullptr;
  QToolButton* m_open = nullptr;
  QCheckBox* m_downt = nullptr;
  QCheckBox* m_zhunqs = nullptr;
  QComboBox* m_sbt = nullptr;
  QPushButton* m_sbb = nullptr;
  QPushButton* m_searchConfig = nullptr;
  QPushButton* m_dob = nullptr;
  QPushButton* m_cancel = nullptr;
  QTableWidget* m_srlv = nullptr;
  QLabel* m_status1 = nullptr;
  QLabel* m_status2 = nullptr;
  DialogSearch* m_search = nullptr;
  SearchSetDialog* m_ruleEditor = nullptr;
};

}  // namespace tml::gui
