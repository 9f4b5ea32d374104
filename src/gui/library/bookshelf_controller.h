#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "library/add_book.h"
#include "library/library_types.h"

namespace tml::library {
class FolderRemover;
}

namespace tml::gui {

class BookshelfModel;
class BookshelfView;
class CategoryDialog;
class MainWindow;
struct ShelfNode;

// The bookshelf tree's operations: building it from the library, keeping the
// unread counts on the book nodes, and every change of categories and books.
// The tree is the program's in-memory index of the library and is changed in
// place, never rebuilt after start-up.
class BookshelfController : public QObject {
  Q_OBJECT
 public:
  BookshelfController(MainWindow& window, BookshelfView* view);
  ~BookshelfController() override;

  BookshelfModel* model() const { return m_model; }
  BookshelfView* view() const { return m_view; }
  CategoryDialog* categoryDialog() const { return m_categoryDialog; }

  void drawbookpanel();
  void drawbookpanelx(library::Id typeId, ShelfNode* category);
  void BoldTreeNode(ShelfNode* node, bool on);
  void redrawbook(library::Id bookId, int count, ShelfNode* node);
  void redrawbookx(library::Id bookId, ShelfNode* node = nullptr);
  ShelfNode* getbn(library::Id bookId) const;
  ShelfNode* getbtn(const QString& name);
  // Book icon 3 while the book is being updated, 2 otherwise.
  void setBookUpdating(ShelfNode* node, bool updating);

  // The node of a category; one the library has just added for a book gets
  // its node, with that name, now.
  ShelfNode* categoryNode(library::Id typeId, const QString& name);
  ShelfNode* newbookt_do(const QString& name);
  void editbookt_do(const QString& name);
  void delebookt(ShelfNode* category);
  // Returns whether the book was added.
  bool newbook_do(const QString& bookname, const QString& authorname, library::DuplicateCheck dupcheck,
                  library::DownType downtype, const QString& muluurl, const QString& categoryName);
  void editbook_do(const QString& bookname, const QString& authorname, int downtype, const QString& muluurl,
                   const QString& categoryName);
  void delebook(ShelfNode* node, bool silent);
  void booktreemove(ShelfNode* s, ShelfNode* t);
  void bookshuxing(ShelfNode* node);
  void bookviewurl(ShelfNode* node);
  // Removes the book folders that an earlier run set aside and did not finish.
  void removeLeftoverBookFolders();
  // Waits until every folder set aside so far is removed (for tests).
  void waitForFolderRemoval();

  ShelfNode* editnode() const { return m_editnode; }
  void setEditnode(ShelfNode* node) { m_editnode = node; }
  ShelfNode* selectedNode() const;

  // Commands of the bookshelf menu, toolbar and keys.
  void newCategory();
  void editCategory();
  void deleteCategory();
  void deleteKey();
  void newBookCommand();

  // The add-book dialog (another feature): opened empty with a preset
  // category, or in properties mode for editnode.
  std::function<void(const QString& categoryName)> openAddBook;
  std::function<void(ShelfNode* node)> openBookProperties;

 Q_SIGNALS:
  // Double click on a book ("阅读小说").
  void readBookRequested(ShelfNode* node);

 private:
  bool canDrop(ShelfNode* s, ShelfNode* t) const;
  void showLook(ShelfNode* book);
  // The selected category; none, after the notice, when no category is selected.
  ShelfNode* selectedCategory();
  void closeRegisteredAddBook();

  MainWindow& m_window;
  BookshelfView* m_view;
  BookshelfModel* m_model;
  CategoryDialog* m_categoryDialog;
  ShelfNode* m_editnode = nullptr;
  // A deleted book's folder is removed beside the window, which never waits for it.
  std::unique_ptr<library::FolderRemover> m_folderRemover;
};

}  // namespace tml::gui
