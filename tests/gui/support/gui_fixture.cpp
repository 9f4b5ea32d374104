#include "support/gui_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>
#include <utility>

#include "app/browser.h"
#include "app/message_windows.h"
#include "app/web_page.h"
#include "library/bookshelf_controller.h"
#include "library/chapter_list_controller.h"
#include "library/chapter_model.h"

namespace tml::test {

void prepareGuiTests() { gui::WebPage::registerScheme(); }

ModalResponder::ModalResponder() : m_timer(new QTimer(this)) {
  m_timer->setInterval(10);
  connect(m_timer, &QTimer::timeout, this, &ModalResponder::poll);
  m_timer->start();
}

ModalResponder::~ModalResponder() = default;

void ModalResponder::poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible()) return;
  if (auto* m = qobject_cast<gui::MessageWindow*>(modal)) {
    messages << m->textLabel()->text();
    if (beforeAnswer) beforeAnswer(m);
    bool yes = true;
    if (m->cancelButton() && !answers.empty()) {
      yes = answers.front();
      answers.pop_front();
    }
    (yes || !m->cancelButton() ? m->okButton() : m->cancelButton())->click();
    return;
  }
  if (onDialog) {
    onDialog(modal);
  } else {
    modal->close();
  }
}

BrowserOpenerScope::BrowserOpenerScope(std::function<void(const QUrl&)> opener)
    : m_saved(std::exchange(gui::browserOpener(), std::move(opener))) {}

BrowserOpenerScope::~BrowserOpenerScope() { gui::browserOpener() = std::move(m_saved); }

GuiFixture::GuiFixture(bool createLibrary) {
  if (createLibrary) {
    std::string error;
    if (!library::createLibraryFile(m_folder.path() / "db" / "book.dat", &error))
      throw std::runtime_error("cannot create library: " + error);
    m_db = library::LibraryDb::open(m_folder.path() / "db" / "book.dat", &error);
    if (!m_db) throw std::runtime_error("cannot open library: " + error);
  }
  m_folder.write("config/install.ini", "[install]\nserviceurl=http://127.0.0.1:1/\n");
  // Start small and not maximised so that the window fits the test screen.
  m_folder.write("config/set.ini", "[mainset]\nfullscreen=0\nwidth=900\nheight=640\n");
}

GuiFixture::~GuiFixture() = default;

gui::MainWindow& GuiFixture::start(bool show) {
  gui::MainWindow::Options o;
  o.paths = fs::AppPaths(m_folder.path());
  o.executable = m_folder.path() / "tomeloft";
  o.autostartDir = m_folder.path() / "autostart";
  o.keyFile = m_folder.path() / "secret.key";
  o.systemHotKeys = false;
  o.showTray = false;
  o.withFeatures = false;
  m_window = std::make_unique<gui::MainWindow>(o);
  m_window->quitProgram = [] {};
  m_window->runDeferredSteps();
  if (show) m_window->show();
  return *m_window;
}

library::Id GuiFixture::category(const std::string& name) { return m_db->insertCategory(name).value(); }

library::Id GuiFixture::book(library::Id typeId, const std::string& name, const std::string& author,
                             const std::string& url) {
  return m_db->insertBook(typeId, name, author, url).value();
}

library::Id GuiFixture::chapter(library::Id bookId, const std::string& name, const std::string& volume,
                                const std::string& url) {
  library::NewChapter c;
  c.bookId = bookId;
  c.zhangjieName = name;
  c.fenjuanName = volume;
  c.zhangjieUrl = url;
  return m_db->insertChapter(c).value();
}

void openBook(gui::MainWindow& w, library::Id bookId, const QString& name) {
  w.setCurrentBook(bookId, name, w.panes().bookshelf->getbn(bookId));
  w.panes().chapters->drawmulu(library::ChapterOrder::Paix);
  w.topbpClick(4);
}

QStringList listedChapters(gui::MainWindow& w) {
  const auto* m = w.panes().chapters->muluModel();
  QStringList out;
  for (int i = 0; i < m->size(); ++i) out << QString::fromStdString(m->row(i).chapter.zhangjieName);
  return out;
}

}  // namespace tml::test
