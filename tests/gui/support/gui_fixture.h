#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

#include "app/main_window.h"
#include "library/library_db.h"
#include "support/temp_dir.h"

class QTimer;

namespace tml::test {

// Registers the command scheme before QApplication exists; call from main.
void prepareGuiTests();

// Answers the modal windows that the program opens while a test runs: every
// message window is recorded with its text and answered from a queue
// ("确认" when the queue is empty); other modal dialogs go to onDialog.
class ModalResponder : public QObject {
  Q_OBJECT
 public:
  ModalResponder();
  ~ModalResponder() override;

  QStringList messages;      // texts of the notices and questions shown, in order
  std::deque<bool> answers;  // answers for the next questions
  // Runs while a message window is open, before it is answered: what happens
  // meanwhile in the program (a list redrawn, another message).
  std::function<void(gui::MessageWindow*)> beforeAnswer;
  std::function<void(QWidget*)> onDialog;  // must close the dialog

 private:
  void poll();
  QTimer* m_timer;
};

// Puts a test's opener in the place of the default browser for as long as it
// lives. The opener is global, so restoring it in the destructor keeps a test
// that fails half-way from leaving its opener to the tests after it.
class BrowserOpenerScope {
 public:
  explicit BrowserOpenerScope(std::function<void(const QUrl&)> opener);
  ~BrowserOpenerScope();
  BrowserOpenerScope(const BrowserOpenerScope&) = delete;
  BrowserOpenerScope& operator=(const BrowserOpenerScope&) = delete;

 private:
  std::function<void(const QUrl&)> m_saved;
};

// Makes the book the window's current book and shows its chapter list (paix
// order) in the reading pane, as opening it from the bookshelf does.
void openBook(gui::MainWindow& w, library::Id bookId, const QString& name);
// The chapter names the reading pane's list shows, top to bottom.
QStringList listedChapters(gui::MainWindow& w);

// A temporary program folder with an empty library, and a main window over
// it with its start-up steps run (no system hot keys, no tray icon, none of
// the features that wire themselves in, so the window's own parts are tested
// alone).
class GuiFixture {
 public:
  explicit GuiFixture(bool createLibrary = true);
  ~GuiFixture();

  TempProgramFolder& folder() { return m_folder; }
  library::LibraryDb& db() { return *m_db; }
  gui::MainWindow& window() { return *m_window; }
  // Opens the window after the test filled the library.
  gui::MainWindow& start(bool show = true);
  // Destroys the window, as the program does once its event loop has ended.
  void end() { m_window.reset(); }

  // Seeds: returns the new ids.
  library::Id category(const std::string& name);
  library::Id book(library::Id typeId, const std::string& name, const std::string& author = "作者",
                   const std::string& url = "http://example.test/book/");
  library::Id chapter(library::Id bookId, const std::string& name, const std::string& volume = "",
                      const std::string& url = "");

 private:
  TempProgramFolder m_folder;
  std::unique_ptr<library::LibraryDb> m_db;
  std::unique_ptr<gui::MainWindow> m_window;
};

}  // namespace tml::test

// main() of a GUI test program: the command scheme must be registered before
// the application object exists.
#define TML_GUI_TEST_MAIN(TestClass)        \
  int main(int argc, char** argv) {         \
    tml::test::prepareGuiTests();           \
    QApplication app(argc, argv);           \
    TestClass test;                         \
    return QTest::qExec(&test, argc, argv); \
  }
