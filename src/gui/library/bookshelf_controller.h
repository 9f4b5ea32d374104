#pragma once

#include <QObject>
#include <QString>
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
class FeatureShell;
struct ShelfNode;

// The bookshelf tree's operations: building it from the library, keeping the
// unread counts on the book nodes, and every change of categories and books.
// The tree is the program's in-memory index of the library and is changed in
// place, never rebuilt after start-up. It follows the library through the
// shell's events: counts after chapter changes, the updating mark of a
// downloading book.
class BookshelfController : public QObject {
  Q_OBJECT
 public:
  BookshelfController(FeatureShell& shell, BookshelfView* view, QObject* parent);
  ~BookshelfController() override;

  BookshelfModel* model() const { return m_model; }
  BookshelfView* view() const { return m_view; }
  CategoryDialog* categoryDialog() const { return m_categoryDialog; }

  void drawbookpanel();
  void drawbookpanelx(library::Id typeId, ShelfNode* category);
  void BoldTreeNode(ShelfNode* node, bool on);
  void redrawbook(library::Id bookId, int count, ShelfNode* node);
  void redrawbookx(library::Id bookId, ShelfNode* node = nullptr);
  // A book stored by another feature gets its node (none when it has one).
  void showAddedBook(library::Id bookId);
  // After one chapter's read mark changed: the count steps by one.
  void zjrschangeview(library::Id bookId, bool read);
  ShelfNode* getbn(library::Id bookId) const;
  ShelfNode* getbtn(const QString& name);
  void setBookUpdating(ShelfNode* node, bool updating);
  // Expands the book's category and scrolls the book into view.
  void revealBook(ShelfNode* book);

  // The node of a category; one the library has just added for a book gets
  // its node, with that name, now.
  ShelfNode* categoryNode(library::Id typeId, const QString& name);
  ShelfNode* newbookt_do(const QString& name);
  void editbookt_do(const QString& name);
  void delebookt(ShelfNode* category);
  // Returns whether the book was added.
  bool newbook_do(const QString& bookname, const QString& authorname, library::DuplicateCheck dupcheck,
                  library::DownType downtype, const QString& muluurl, const QString& categoryName);
  // Returns whether the book was changed.
  bool editbook_do(const QString& bookname, const QString& authorname, int downtype, const QString& muluurl,
                   const QString& categoryName);
  void delebook(ShelfNode* node, bool silent);
  // Moves a node as a drop of s on t does; a book that changes its category
  // is announced (bookChanged).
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

 Q_SIGNALS:
  // Double click on a book ("阅读小说").
  void readBookRequested(ShelfNode* node);
  // "新增小说": the add-book dialog opens empty with this category preset.
  void addBookRequested(const QString& categoryName);
  // "小说属性": the add-book dialog opens for the book (now editnode).
  void propertiesRequested(ShelfNode* node);

 private:
  // The node of a book row under its category, with its caption.
  ShelfNode* appendBook(ShelfNode* category, const library::Book& b);
  void wireCommands();
  // booktreemove without the announcement; false when nothing moved.
  bool moveNode(ShelfNode* s, ShelfNode* t);
  bool canDrop(ShelfNode* s, ShelfNode* t) const;
  void showLook(ShelfNode* book);
  // The selected category; none, after the notice, when no category is selected.
  ShelfNode* selectedCategory();
  // The selected book; none, after the notice, when no book is given.
  bool isBookOrNotice(const ShelfNode* node);
  void forgetBook(library::Id bookId);

  FeatureShell& m_shell;
  BookshelfView* m_view;
  BookshelfModel* m_model;
  CategoryDialog* m_categoryDialog;
  ShelfNode* m_editnode = nullptr;
  // A deleted book's folder is removed beside the window, which never waits for it.
  std::unique_ptr<library::FolderRemover> m_folderRemover;
};

}  // namespace tml::gui
