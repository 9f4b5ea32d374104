/*
 * Keeps the bookshelf tree in step with the library database. drawbookpanel fills the tree from
 * the stored categories and their books. After that, each add, rename, move or delete goes through
 * the library core first and is mirrored on the model only for what the core reports as done. The
 * constructor wires the view's drop hooks, double click and delete key, the category dialog's
 * confirmation and the shell's chapter, download and book-added events; wireCommands binds the
 * menu and toolbar commands. m_editnode is shared state: bookshuxing and editCategory set it and
 * newCategory clears it. It decides whether the category dialog renames or adds, and which book
 * editbook_do changes. It is cleared before its node is removed so it never points at a destroyed
 * node.
 */
#include "library/bookshelf_controller.h"

#include <QAction>

#include "app/browser.h"
#include "app/feature_shell.h"
#include "app/pane_rules.h"
#include "library/add_book.h"
#include "library/book_files.h"
#include "library/bookshelf_model.h"
#include "library/bookshelf_view.h"
#include "library/category_dialog.h"
#include "library/library_db.h"
#include "library/library_ops.h"
#include "library/notices.h"
#include "library/shelf_rules.h"
#include "text/printable.h"

namespace tml::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// A string_view need not end in a null, so its length is passed explicitly.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string u8(const QString& q) { return q.toStdString(); }

// The node as the core's drop and move rules see it.
library::ShelfPlace ruleNode(const ShelfNode* n) {
  using K = library::ShelfPlaceKind;
  if (n->isCategory()) return {K::Category, n->item.id, 0};
  // A book carries its category's id as its place; a book without a parent gets 0 there.
  if (n->isBook()) return {K::Book, n->item.id, n->parent ? n->parent->item.id : 0};
  // The root, and any other level, gives a default-constructed place.
  return {};
}

}  // namespace

BookshelfController::BookshelfController(FeatureShell& shell, BookshelfView* view, QObject* parent)
    : QObject(parent),
      m_shell(shell),
      m_view(view),
      m_model(new BookshelfModel(this)),
      m_folderRemover(std::make_unique<library::FolderRemover>()) {
  m_view->setModel(m_model);
  // Books another feature adds (the network shelf) appear on the shelf too.
  connect(&shell.events(), &ShellEvents::bookAdded, this, [this](qint64 id) { showAddedBook(id); });
  // The dialog is parented to the shell's window and registered in its Category slot, so the shell
  // can reach the same instance.
  m_categoryDialog = new CategoryDialog(shell.window());
  shell.registerDialog(DialogSlot::Category, m_categoryDialog);
  // A set m_editnode means rename and a null one means add. editbookt_do also returns at once when
  // the edit node is a book rather than a category.
  m_categoryDialog->confirmed = [this](const QString& name) {
    if (m_editnode)
      editbookt_do(name);
    else
      newbookt_do(name);
  };
  // The view asks canDrop before it drops, and a drop then runs booktreemove with the same two
  // nodes.
  m_view->canDropOn = [this](ShelfNode* a, ShelfNode* b) { return canDrop(a, b); };
  m_view->dropOn = [this](ShelfNode* a, ShelfNode* b) { booktreemove(a, b); };
  connect(m_view, &BookshelfView::deletePressed, this, &BookshelfController::deleteKey);
  connect(m_view, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
    ShelfNode* n = m_model->nodeAt(i);
    // Only a book row asks to be read; a double click on the root or on a category emits nothing.
    if (n && n->isBook()) Q_EMIT readBookRequested(n);
  });

  ShellEvents& events = shell.events();
  // A chapter list change re-reads the whole unread count from the library.
  connect(&events, &ShellEvents::chaptersChanged, this, [this](qint64 bookId) { redrawbookx(bookId); });
  // A single read mark only steps the count by one and does not query the library.
  connect(&events, &ShellEvents::chapterReadChanged, this,
          [this](qint64 bookId, qint64, bool read) { zjrschangeview(bookId, read); });
  connect(&events, &ShellEvents::downloadStateChanged, this,
          [this](qint64 bookId, bool running) { setBookUpdating(getbn(bookId), running); });
  wireCommands();
}

BookshelfController::~BookshelfController() = default;

void BookshelfController::wireCommands() {
  FeatureShell& s = m_shell;
  s.provide(Command::visitBookUrl, this, [this] { bookviewurl(selectedNode()); });
  s.provide(Command::deleteBook, this, [this] { delebook(selectedNode(), false); });
  s.provide(Command::newCategory, this, [this] { newCategory(); });
  s.provide(Command::editCategory, this, [this] { editCategory(); });
  s.provide(Command::deleteCategory, this, [this] { deleteCategory(); });
  // These open the add-book dialog, which enables them when it is installed.
  auto on = [this](Command c, auto work) { connect(m_shell.command(c), &QAction::triggered, this, work); };
  on(Command::newBook, [this] { newBookCommand(); });
  // The toolbar's button adds a book without a preset category.
  on(Command::newBookBar, [this] { Q_EMIT addBookRequested(QString()); });
  on(Command::bookProperties, [this] { bookshuxing(selectedNode()); });
  on(Command::bookPropertiesBar, [this] {
    const CurrentBook& book = m_shell.currentBook();
    // While the reading pane is active with an open book, the properties apply to that book rather
    // than to the shelf's selection.
    bookshuxing(m_shell.activepane() == app::ReadingPane && book.isOpen() ? book.node : selectedNode());
  });
}

ShelfNode* BookshelfController::selectedNode() const { return m_view->selectedNode(); }

void BookshelfController::drawbookpanel() {
  // The root is made before the database check, so the tree has its root even without a library or
  // when the category query fails.
  ShelfNode* root = m_model->reset(QStringLiteral("我的书架"));
  library::LibraryDb* db = m_shell.db();
  if (!db) return;
  auto categories = db->categories();
  if (!categories) return;
  // All appends between beginBuild and endBuild reach the view as one model reset instead of a row
  // insertion each.
  m_model->beginBuild();
  for (const auto& c : *categories) {
    TPItem item;
    item.id = c.typeId;
    item.name = q(c.typeName);
    ShelfNode* node = m_model->append(root, ShelfLevel::Category, item, item.name, false);
    drawbookpanelx(c.typeId, node);
  }
  m_model->endBuild();
  // The root is expanded only when there is at least one category to show.
  if (!root->children.empty()) m_view->expand(m_model->indexOf(root));
}

void BookshelfController::drawbookpanelx(library::Id typeId, ShelfNode* category) {
  library::LibraryDb* db = m_shell.db();
  if (!db || !category) return;
  auto books = db->booksOfCategory(typeId);
  // A failed book query leaves the category node empty.
  if (!books) return;
  for (const auto& b : *books) appendBook(category, b);
}

ShelfNode* BookshelfController::appendBook(ShelfNode* category, const library::Book& b) {
  TPItem item;
  item.id = b.bookId;
  item.name = q(b.bookName);
  item.authorname = q(b.authorName);
  item.muluurl = q(b.muluUrl);
  item.downtype = b.downType;
  item.noreadcount = static_cast<int>(b.unreadCount);
  // The caption and boldness come from the name and unread count, e.g. the same name with 0 or
  // with 5 unread may read and weigh differently.
  const auto look = library::bookCaption(u8(item.name), item.noreadcount);
  return m_model->append(category, ShelfLevel::Book, item, q(look.text), look.bold);
}

void BookshelfController::showAddedBook(library::Id bookId) {
  library::LibraryDb* db = m_shell.db();
  // Nothing happens before the tree is built or when the book already has a node. newbook_do
  // appends its node before it emits bookAdded, so that emission reaches this handler and stops
  // here.
  if (!db || !m_model->root() || getbn(bookId)) return;
  auto book = db->book(bookId);
  auto categories = db->categories();
  if (!book || !*book || !categories) return;
  const library::Book& b = **book;
  QString categoryName;
  // When no category matches, the name stays empty; categoryNode uses it only if it must create
  // the node.
  for (const auto& c : *categories)
    if (c.typeId == b.typeId) categoryName = q(c.typeName);
  if (ShelfNode* category = categoryNode(b.typeId, categoryName)) appendBook(category, b);
}

void BookshelfController::BoldTreeNode(ShelfNode* node, bool on) {
  // An unchanged flag sends no dataChanged.
  if (!node || node->bold == on) return;
  node->bold = on;
  m_model->changed(node);
}

void BookshelfController::showLook(ShelfNode* book) {
  const auto look = library::bookCaption(u8(book->item.name), book->item.noreadcount);
  book->text = q(look.text);
  book->bold = look.bold;
  m_model->changed(book);
}

void BookshelfController::redrawbook(library::Id bookId, int count, ShelfNode* node) {
  // A caller that already has the node passes it and saves the lookup.
  if (!node) node = getbn(bookId);
  if (!node) return;
  node->item.noreadcount = count;
  showLook(node);
}

void BookshelfController::redrawbookx(library::Id bookId, ShelfNode* node) {
  library::LibraryDb* db = m_shell.db();
  if (!db) return;
  auto count = db->unreadCount(bookId);
  // A failed count query leaves the node as it was.
  if (!count) return;
  redrawbook(bookId, static_cast<int>(*count), node);
}

void BookshelfController::zjrschangeview(library::Id bookId, bool read) {
  ShelfNode* node = getbn(bookId);
  if (!node) return;
  // Marking read lowers the count and unmarking raises it, e.g. 3 becomes 2 after a read.
  node->item.noreadcount += read ? -1 : 1;
  const auto look = library::bookCaptionAfterReadChange(u8(node->item.name), node->item.noreadcount);
  node->text = q(look.text);
  node->bold = look.bold;
  m_model->changed(node);
}

ShelfNode* BookshelfController::getbn(library::Id bookId) const { return m_model->bookNode(bookId); }

// Categories are matched by their shown text, not by id.
ShelfNode* BookshelfController::getbtn(const QString& name) {
  if (ShelfNode* root = m_model->root()) {
    for (auto& c : root->children)
      if (c->text == name) return c.get();
  }
  // No matching node makes a new category. The result is null when the library already holds that
  // name or a call fails.
  return newbookt_do(name);
}

void BookshelfController::setBookUpdating(ShelfNode* node, bool updating) {
  // Non-books and unchanged states are ignored, so no needless dataChanged is sent.
  if (!node || !node->isBook() || node->updating == updating) return;
  node->updating = updating;
  m_model->changed(node);
}

ShelfNode* BookshelfController::categoryNode(library::Id typeId, const QString& name) {
  ShelfNode* root = m_model->root();
  if (!root) return nullptr;
  // The lookup is by id; the name is used only for a new node. No library write is done here,
  // because the library already has the category.
  for (auto& c : root->children)
    if (c->item.id == typeId) return c.get();
  TPItem item;
  item.id = typeId;
  item.name = name;
  ShelfNode* node = m_model->append(root, ShelfLevel::Category, item, item.name, false);
  // Expanding on the first child shows it; later categories land in an already expanded root.
  if (root->children.size() == 1) m_view->expand(m_model->indexOf(root));
  return node;
}

void BookshelfController::revealBook(ShelfNode* book) {
  if (!book || !book->parent) return;
  m_view->expand(m_model->indexOf(book->parent));
  m_view->scrollTo(m_model->indexOf(book));
}

ShelfNode* BookshelfController::newbookt_do(const QString& name) {
  library::LibraryDb* db = m_shell.db();
  ShelfNode* root = m_model->root();
  if (!db || !root) return nullptr;
  auto existing = db->categoryIdByName(u8(name));
  // An empty result is a failed query and returns silently. A nonzero id means the name is taken,
  // and a duplicate-name notice is shown.
  if (!existing) return nullptr;
  if (*existing) {
    m_shell.tsxx(QStringLiteral("分类名称重复!"));
    return nullptr;
  }
  auto typeId = db->insertCategory(u8(name));
  if (!typeId) return nullptr;
  TPItem item;
  item.id = *typeId;
  item.name = name;
  ShelfNode* node = m_model->append(root, ShelfLevel::Category, item, name, false);
  if (root->children.size() == 1) m_view->expand(m_model->indexOf(root));
  // The dialog is accepted only on success, so a duplicate keeps it open for another name. The
  // visibility check is there because getbtn also reaches this with the dialog hidden.
  if (m_categoryDialog->isVisible()) m_categoryDialog->accept();
  return node;
}

void BookshelfController::editbookt_do(const QString& name) {
  ShelfNode* node = m_editnode;
  library::LibraryDb* db = m_shell.db();
  if (!node || !node->isCategory() || !db) return;
  // The category's own id goes with the name, so the check is against the other categories.
  auto other = db->categoryIdByName(u8(name), node->item.id);
  if (!other) return;
  if (*other) {
    m_shell.tsxx(QStringLiteral("分类名称与其他分类重复!"));
    return;
  }
  if (!db->renameCategory(node->item.id, u8(name))) return;
  node->item.name = name;
  node->text = name;
  m_model->changed(node);
  if (m_categoryDialog->isVisible()) m_categoryDialog->accept();
}

void BookshelfController::forgetBook(library::Id bookId) {
  ShelfNode* node = getbn(bookId);
  if (!node) return;
  // The edit node is cleared first because remove destroys the node.
  if (m_editnode == node) m_editnode = nullptr;
  m_model->remove(node);
}

void BookshelfController::delebookt(ShelfNode* category) {
  library::LibraryDb* db = m_shell.db();
  if (!category || !category->isCategory() || !db) return;
  ShellEvents& events = m_shell.events();
  // The core calls back before each book it deletes, so bookDeleting reaches listeners in time;
  // the tree then drops only the books reported in deletedBooks.
  const auto result = library::delebookt(
      *db, m_shell.paths(), category->item.id, [&events](library::Id id) { Q_EMIT events.bookDeleting(id); },
      m_folderRemover.get());
  for (library::Id id : result.deletedBooks) {
    forgetBook(id);
    Q_EMIT events.bookDeleted(id);
  }
  // A book that could not be deleted, or one added meanwhile, keeps the category.
  if (!result.categoryDeleted) return;
  // Cleared before remove destroys the node, for the same reason as in forgetBook.
  if (m_editnode == category) m_editnode = nullptr;
  m_model->remove(category);
}

bool BookshelfController::newbook_do(const QString& bookname, const QString& authorname,
                                     library::DuplicateCheck dupcheck, library::DownType downtype,
                                     const QString& muluurl, const QString& categoryName) {
  library::LibraryDb* db = m_shell.db();
  if (!db) return false;
  const auto added =
      library::addBook(*db, {u8(bookname), u8(authorname), u8(muluurl), u8(categoryName), downtype},
                       library::CategoryPolicy::create, dupcheck);
  // Any outcome other than added, such as a duplicate, returns false with the tree unchanged.
  if (added.outcome != library::AddBookOutcome::added) return false;
  // The library keeps the texts trimmed; so does the shelf.
  auto trimmed = [](const QString& q) { return QString::fromStdString(std::string(text::trimBlank(u8(q)))); };
  ShelfNode* category = categoryNode(added.typeId, trimmed(categoryName));
  if (!category) return false;
  const std::optional<library::Id> bookId = added.bookId;
  TPItem item;
  item.id = *bookId;
  item.name = trimmed(bookname);
  item.authorname = trimmed(authorname);
  item.muluurl = trimmed(muluurl);
  item.downtype = static_cast<int>(downtype);
  // A new book is shown with its plain name and not bold, without going through bookCaption.
  ShelfNode* node = m_model->append(category, ShelfLevel::Book, item, item.name, false);
  m_view->expand(m_model->indexOf(category));
  m_view->selectNode(node);
  // The shell-wide announcement also reaches showAddedBook here, which finds the node and does
  // nothing.
  Q_EMIT m_shell.events().bookAdded(*bookId);
  return true;
}

bool BookshelfController::editbook_do(const QString& bookname, const QString& authorname, int downtype,
                                      const QString& muluurl, const QString& categoryName) {
  // The category is found or created before the library update, so a category made here stays even
  // when updateBook then fails.
  ShelfNode* category = getbtn(categoryName);
  ShelfNode* book = m_editnode;
  library::LibraryDb* db = m_shell.db();
  if (!category || !book || !book->isBook() || !db) return false;
  if (!db->updateBook(book->item.id, category->item.id, u8(bookname), u8(authorname), u8(muluurl), downtype))
    return false;
  // The node takes the new values only after the library accepted them.
  book->item.name = bookname;
  book->item.authorname = authorname;
  book->item.muluurl = muluurl;
  book->item.downtype = downtype;
  showLook(book);
  if (book->parent != category) {
    // The row already holds the new category; the move puts the book at the
    // end of it in the stored order too.
    moveNode(book, category);
  }
  Q_EMIT m_shell.events().bookChanged(book->item.id);
  return true;
}

bool BookshelfController::isBookOrNotice(const ShelfNode* node) {
  if (node && node->isBook()) return true;
  m_shell.tsxx(q(library::kNoBookSelected));
  return false;
}

void BookshelfController::delebook(ShelfNode* node, bool silent) {
  if (!isBookOrNotice(node)) return;
  // silent skips the confirmation; the command path always asks and goes on only when m_shell.qrxx
  // returns true.
  if (!silent && !m_shell.qrxx(QStringLiteral("确认要删除当前小说？"))) return;
  library::LibraryDb* db = m_shell.db();
  if (!db) return;
  const library::Id bookId = node->item.id;
  // bookDeleting goes out before the deletion is tried, so it is sent even when the deletion then
  // fails.
  Q_EMIT m_shell.events().bookDeleting(bookId);
  if (library::deleteBookWithFiles(*db, m_shell.paths(), bookId, m_folderRemover.get()) ==
      library::BookDeletion::Failed)
    return;
  forgetBook(bookId);
  Q_EMIT m_shell.events().bookDeleted(bookId);
}

void BookshelfController::removeLeftoverBookFolders() {
  // Each folder is handed to the remover, which deletes it without blocking the window.
  for (auto& folder : library::asideBookFolders(m_shell.paths())) m_folderRemover->remove(std::move(folder));
}

void BookshelfController::waitForFolderRemoval() { m_folderRemover->wait(); }

bool BookshelfController::canDrop(ShelfNode* s, ShelfNode* t) const {
  if (!s || !t) return false;
  return library::shelfDropAllowed(ruleNode(s), ruleNode(t));
}

void BookshelfController::booktreemove(ShelfNode* s, ShelfNode* t) {
  // The parent is recorded before the move. Only a book that ends up under another category is
  // announced; reordering within a category, or moving a category, announces nothing.
  const ShelfNode* before = s && s->isBook() ? s->parent : nullptr;
  if (moveNode(s, t) && before && s->parent != before) Q_EMIT m_shell.events().bookChanged(s->item.id);
}

bool BookshelfController::moveNode(ShelfNode* s, ShelfNode* t) {
  library::LibraryDb* db = m_shell.db();
  if (!s || !t || s == t || !db) return false;
  // The library decides what kind of move the pair allows and stores it; the model only mirrors
  // that result.
  switch (library::booktreemove(*db, ruleNode(s), ruleNode(t))) {
    case library::ShelfMove::CategoryBeforeCategory:
    case library::ShelfMove::BookBeforeBook:
      m_model->moveBefore(s, t);
      break;
    case library::ShelfMove::BookIntoCategory:
      m_model->moveToEnd(s, t);
      break;
    case library::ShelfMove::None:
      return false;
  }
  if (s->isBook()) {
    // The caption is recomputed and the new category expanded, so a moved book stays visible.
    showLook(s);
    m_view->expand(m_model->indexOf(s->parent));
  }
  return true;
}

void BookshelfController::bookshuxing(ShelfNode* node) {
  if (!isBookOrNotice(node)) return;
  // Set before the signal, so a later editbook_do changes this book.
  m_editnode = node;
  Q_EMIT propertiesRequested(node);
}

void BookshelfController::bookviewurl(ShelfNode* node) {
  if (!isBookOrNotice(node)) return;
  openInBrowser(node->item.muluurl);
}

void BookshelfController::newCategory() {
  // A null edit node makes the dialog's confirmation add a category.
  m_editnode = nullptr;
  m_categoryDialog->setAdding();
  m_categoryDialog->exec();
}

ShelfNode* BookshelfController::selectedCategory() {
  ShelfNode* node = selectedNode();
  if (node && node->isCategory()) return node;
  m_shell.tsxx(QStringLiteral("当前未选中小说分类!"));
  return nullptr;
}

void BookshelfController::editCategory() {
  ShelfNode* node = selectedCategory();
  if (!node) return;
  m_editnode = node;
  m_categoryDialog->setRenaming(node->item.name);
  m_categoryDialog->exec();
}

void BookshelfController::deleteCategory() {
  ShelfNode* node = selectedCategory();
  if (!node) return;
  if (!m_shell.qrxx(QStringLiteral("确实要删除当前分类？删除的同时将删除分类下所有小说！"))) return;
  delebookt(node);
}

void BookshelfController::deleteKey() {
  ShelfNode* node = selectedNode();
  // The root counts as a non-book and reaches deleteCategory, which rejects it with its notice. No
  // selection goes to delebook, which shows the no-book notice.
  if (node && !node->isBook())
    deleteCategory();
  else
    delebook(node, false);
}

void BookshelfController::newBookCommand() {
  ShelfNode* node = selectedNode();
  QString category;
  if (node && node->isCategory()) category = node->item.name;
  // A selected book presets its own category; any other selection leaves the preset empty.
  if (node && node->isBook()) category = node->parent->item.name;
  Q_EMIT addBookRequested(category);
}

}  // namespace tml::gui
