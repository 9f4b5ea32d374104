#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>
#include <filesystem>

#include "dev_server.h"
#include "settings/settings_table.h"
#include "skins/skin_chrome.h"
#include "skins/skin_file.h"
#include "skins/skin_list.h"
#include "skins/skin_manager.h"
#include "skins/skins_install.h"
#include "support/gui_fixture.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

using namespace tml;
using skins::DragMode;

namespace {

const QRect kScreen(0, 0, 1280, 1024);

// A program folder with the shipped skins, the options naming skin (empty:
// none), and the skins installed over a screen of known size.
struct SkinSetup {
  test::GuiFixture f;
  gui::SkinFeatures skins;

  // serviceUrl: the service the skin manager's gallery comes from.
  explicit SkinSetup(const std::string& skin, const std::string& serviceUrl = {}) {
    const std::filesystem::path shipped = std::filesystem::path(TML_SOURCE_DIR) / "data/skeleton/skins";
    for (const auto& entry : std::filesystem::directory_iterator(shipped))
      std::filesystem::copy_file(entry.path(), f.folder().path() / "skins" / entry.path().filename());
    f.folder().write("config/set.ini",
                     "[mainset]\nfullscreen=0\nwidth=900\nheight=640\ndefaultskin=" + skin + "\n");
    if (!serviceUrl.empty())
      f.folder().write("config/install.ini", "[install]\nserviceurl=" + serviceUrl + "\n");
    // Installed before the window shows, as the program does.
    f.start(false);
    skins = gui::installSkins(f.window());
    chrome()->screenArea = [] { return kScreen; };
    chrome()->useskin(true);
    f.window().show();
  }
  gui::MainWindow& w() { return f.window(); }
  gui::SkinChrome* chrome() { return skins.chrome; }
  settings::SettingsTable& s() { return w().settings(); }
  std::string stored(const char* key) {
    std::string file = f.folder().read("config/set.ini");
    const std::string k = std::string("\n") + key + "=";
    const size_t at = file.find(k);
    if (at == std::string::npos) return "?";
    const size_t from = at + k.size();
    return file.substr(from, file.find_first_of("\r\n", from) - from);
  }
  std::string list() { return skins::readSkinList(f.folder().path() / "skins"); }
};

void shot(QWidget* w, const QString& name) {
  const QByteArray dir = qgetenv("TML_SHOTS");
  if (dir.isEmpty()) return;
  // The web pages paint their pictures a little after they have loaded.
  QTest::qWait(300);
  w->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/h6-") + name + QStringLiteral(".png"));
}

}  // namespace

class SkinsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void shippedSkinsDrawTheChromeAroundTheFrame();
  void missingSkinKeepsThePlainLookAndPlacesTheWindow();
  void moveAndResizeKeepTheMinimumAndStoreTheFrame();
  void maximiseAndRestoreFollowTheButton();
  void localListUsesAndDeletesSkins();
  void galleryDownloadsInstallOnceAndKeepToTheSkinsFolder();
  void devServerGalleryPageDownloadsAndUsesASkin();
};

void SkinsTest::shippedSkinsDrawTheChromeAroundTheFrame() {
  struct Case {
    const char* file;
    skins::Margins margins;  // top, bottom, left, right
    QColor frame;
    int elements;
    QColor text;
    QColor panel;  // the skin's darkest colour, under its light text
  };
  const Case cases[] = {
      {"moye.skn", {26, 10, 10, 10}, QColor(0x5C6BC0), 2, QColor(0xE0E0E0), QColor(0x263238)},
      {"qingshan.skn", {24, 8, 8, 8}, QColor(0x2E7D32), 6, QColor(0xFFFFFF), QColor(0x1B5E20)},
  };
  for (const Case& c : cases) {
    SkinSetup t(c.file);
    gui::SkinChrome* chrome = t.chrome();
    const auto m = chrome->margins();
    QCOMPARE(std::tie(m.top, m.bottom, m.left, m.right),
             std::tie(c.margins.top, c.margins.bottom, c.margins.left, c.margins.right));
    QCOMPARE(chrome->frameColour(), c.frame);
    QCOMPARE(chrome->elementCount(), c.elements);
    // The window system may report an older size first; the window settles
    // at the frame plus the margins.
    QTRY_COMPARE(t.w().size(), QSize(900 + m.left + m.right, 640 + m.top + m.bottom));
    // The frame keeps the stored size, centred on the screen; the content
    // lies one pixel inside it.
    const QRect frame = chrome->frameRect().translated(t.w().pos());
    QCOMPARE(frame.size(), QSize(900, 640));
    QCOMPARE(frame.topLeft(), QPoint((1280 - 900) / 2, (1024 - 640) / 2));
    QCOMPARE(t.w().centralWidget()->geometry(), chrome->frameRect().adjusted(1, 1, -1, -1));
    QVERIFY(t.w().windowFlags() & Qt::FramelessWindowHint);
    // The chrome is drawn: the frame line has the frame colour.
    const QImage image = chrome->grab().toImage();
    QCOMPARE(image.pixelColor(chrome->frameRect().left(), chrome->frameRect().center().y()), c.frame);
    // The title band: the text colour on the panel colour, the search box
    // framed in the frame colour, the pane tabs flat in the frame colour and
    // the chosen one inverted.
    QCOMPARE(chrome->textColour(), c.text);
    const QImage window = t.w().grab().toImage();
    auto at = [&](QWidget* w, QPoint p) { return window.pixelColor(w->mapTo(&t.w(), p)); };
    auto* titleRow = t.w().findChild<QWidget*>(QStringLiteral("titleRow"));
    auto* title = t.w().findChild<QLabel*>(QStringLiteral("titlel"));
    auto* skey = t.w().findChild<QLineEdit*>(QStringLiteral("skey"));
    QCOMPARE(at(titleRow, {1, 1}), c.panel);
    QCOMPARE(title->palette().color(QPalette::WindowText), c.text);
    QCOMPARE(skey->palette().color(QPalette::Text), c.text);
    QCOMPARE(at(skey, {0, skey->height() / 2}), c.frame);
    QCOMPARE(at(skey, {4, 4}), c.panel);
    t.w().tabButton(2)->setChecked(true);
    QApplication::processEvents();
    const QImage tabs = t.w().grab().toImage();
    QCOMPARE(tabs.pixelColor(t.w().tabButton(1)->mapTo(&t.w(), QPoint(2, 2))), c.frame);
    QCOMPARE(tabs.pixelColor(t.w().tabButton(2)->mapTo(&t.w(), QPoint(2, 2))), c.text);
    QCOMPARE(t.w().tabButton(1)->palette().color(QPalette::ButtonText), c.text);
    shot(&t.w(), QStringLiteral("main-") + QString::fromLatin1(c.file).section(QLatin1Char('.'), 0, 0));
  }
}

void SkinsTest::missingSkinKeepsThePlainLookAndPlacesTheWindow() {
  SkinSetup t("gone.skn");
  QCOMPARE(t.chrome()->elementCount(), 0);
  QCOMPARE(t.chrome()->margins().top, 0);
  QCOMPARE(t.w().size(), QSize(900, 640));
  // Then a skin whose second picture is cut off: what was read before the
  // fault (the main record, four backgrounds, one picture) is applied.
  const std::string whole = t.f.folder().read("skins/qingshan.skn");
  t.f.folder().write("skins/short.skn", whole.substr(0, 4 + 317 + 145 + 10));
  t.s().setText(settings::defaultskin, "short.skn");
  t.chrome()->useskin(false);
  QCOMPARE(t.chrome()->margins().top, 24);
  QCOMPARE(t.chrome()->elementCount(), 5);
  QCOMPARE(t.chrome()->frameRect().size(), QSize(900, 640));
}

void SkinsTest::moveAndResizeKeepTheMinimumAndStoreTheFrame() {
  SkinSetup t("qingshan.skn");
  gui::SkinChrome* c = t.chrome();
  const QRect frame = c->frameRect();  // window coordinates
  struct Press {
    QPoint at;
    DragMode mode;
  };
  const Press presses[] = {
      {QPoint(frame.right() + 2, frame.center().y()), DragMode::Right},
      {QPoint(frame.left() - 3, frame.top() - 3), DragMode::TopLeft},
      {QPoint(frame.center().x(), frame.bottom() + 1), DragMode::Bottom},
      {QPoint(frame.center().x(), 2), DragMode::Move},  // the top margin, away from the frame
      {QPoint(1, frame.center().y()), DragMode::Move},
  };
  for (const Press& p : presses) QCOMPARE(c->pressMode(p.at), p.mode);
  // A real press on the margin starts a move; the release ends it.
  QTest::mousePress(c, Qt::LeftButton, {}, QPoint(frame.center().x(), 2));
  QVERIFY(c->dragging());
  QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(frame.center().x(), 2));
  QVERIFY(!c->dragging());
  // A double click on the window's free surface maximises, as the button does.
  QTest::mouseDClick(&t.w(), Qt::LeftButton, {}, QPoint(frame.center().x(), frame.top() + 3));
  QVERIFY(c->maximised());
  c->maxbClick();
  QVERIFY(!c->maximised());

  auto frameOnScreen = [&] { return c->frameRect().translated(t.w().pos()); };
  const QRect start = frameOnScreen();
  // The right edge dragged to leave 799 pixels: refused; to 1000: taken.
  c->beginDrag(DragMode::Right, QPoint(start.right(), start.center().y()));
  c->dragTo(QPoint(start.left() + 799, start.center().y()));
  QCOMPARE(frameOnScreen().width(), 900);
  c->dragTo(QPoint(start.left() + 1000, start.center().y()));
  QCOMPARE(frameOnScreen().width(), 1000);
  c->endDrag();
  QCOMPARE(t.stored("width"), std::string("1000"));
  QCOMPARE(t.stored("height"), std::string("640"));
  QCOMPARE(t.stored("fullscreen"), std::string("0"));

  // A move keeps the size and puts the frame where the cursor takes it.
  const QRect before = frameOnScreen();
  c->beginDrag(DragMode::Move, before.topLeft() + QPoint(50, 10));
  c->dragTo(before.topLeft() + QPoint(20, 40));
  c->endDrag();
  QCOMPARE(frameOnScreen(), before.translated(-30, 30));

  // The bottom edge cannot go below 500.
  const QRect moved = frameOnScreen();
  c->beginDrag(DragMode::Bottom, QPoint(moved.center().x(), moved.bottom()));
  c->dragTo(QPoint(moved.center().x(), moved.top() + 499));
  c->endDrag();
  QCOMPARE(frameOnScreen().height(), 640);
}

void SkinsTest::maximiseAndRestoreFollowTheButton() {
  SkinSetup t("moye.skn");
  QAction* maximize = t.w().command(gui::Command::maximize);
  QVERIFY(maximize->isEnabled());
  maximize->trigger();
  QVERIFY(t.chrome()->maximised());
  QCOMPARE(t.chrome()->frameRect().translated(t.w().pos()), kScreen);  // the margins lie off the screen
  QCOMPARE(maximize->toolTip(), QStringLiteral("还原"));
  QCOMPARE(t.stored("fullscreen"), std::string("1"));
  // No move or resize while maximised.
  t.chrome()->beginDrag(DragMode::Move, QPoint(100, 100));
  QVERIFY(!t.chrome()->dragging());

  maximize->trigger();
  QVERIFY(!t.chrome()->maximised());
  QCOMPARE(t.chrome()->frameRect().size(), QSize(900, 640));
  QCOMPARE(maximize->toolTip(), QStringLiteral("最大化"));
  QCOMPARE(t.stored("fullscreen"), std::string("0"));

  // A window the start-up options maximise comes up maximised the same way.
  t.s().setText(settings::fullscreen, "1");
  t.w().setWindowState(Qt::WindowMaximized);
  t.chrome()->useskin(true);
  QVERIFY(t.chrome()->maximised());
  QCOMPARE(t.chrome()->frameRect().translated(t.w().pos()), kScreen);
}

void SkinsTest::localListUsesAndDeletesSkins() {
  SkinSetup t("moye.skn");
  gui::SkinManager* m = t.skins.manager;
  test::ModalResponder responder;
  responder.answers = {false, true};
  // In use: refused. Another: asked, "取消" keeps it, "确认" takes it off
  // the list while the file stays.
  m->sskin(QStringLiteral("moye.skn"));
  m->sskin(QStringLiteral("qingshan.skn"));
  QVERIFY(t.list().find("qingshan.skn") != std::string::npos);
  m->sskin(QStringLiteral("qingshan.skn"));
  QCOMPARE(responder.messages,
           (QStringList{QStringLiteral("正在使用中的皮肤不可以删除!"), QStringLiteral("确实删除该皮肤？"),
                        QStringLiteral("确实删除该皮肤？")}));
  QVERIFY(t.list().find("qingshan.skn") == std::string::npos);
  QVERIFY(t.list().find("moye.skn") != std::string::npos);
  QVERIFY(std::filesystem::exists(t.f.folder().path() / "skins/qingshan.skn"));

  // A click on a skin of the shown list uses it.
  QVERIFY(skins::writeSkinList(t.f.folder().path() / "skins",
                               skins::installSkinLine("", "qingshan.skn", "qingshan.gif", "青山")));
  bool clicked = false;
  QSignalSpy shown(m, &gui::SkinManager::listShown);
  responder.onDialog = [&](QWidget* modal) {
    if (modal != m || clicked) return;
    clicked = true;
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
    QVERIFY(m->listText().contains(QStringLiteral("青山")));
    // The list's pictures come from the skins folder.
    bool pictures = false;
    const QString allLoaded = QStringLiteral(
        "Array.from(document.images).length == 2 && "
        "Array.from(document.images).every(function (i) { return i.complete && i.naturalWidth > 0; })");
    QTRY_VERIFY_WITH_TIMEOUT(
        (m->listView()->page()->runJavaScript(allLoaded, [&](const QVariant& v) { pictures = v.toBool(); }),
         pictures),
        10000);
    shot(m, QStringLiteral("skin-manager"));
    m->listView()->page()->runJavaScript(QStringLiteral("document.querySelector('a').click();"));
    QTRY_COMPARE_WITH_TIMEOUT(t.s().text(settings::defaultskin), std::string("qingshan.skn"), 10000);
    m->close();
  };
  t.w().command(gui::Command::skinSwitch)->trigger();
  QVERIFY(clicked);
  QCOMPARE(t.stored("defaultskin"), std::string("qingshan.skn"));
  QCOMPARE(t.chrome()->margins().top, 24);
  // A name that is not a file of the skins folder is not used.
  m->cskin(QStringLiteral("../config/set.ini"));
  QCOMPARE(t.s().text(settings::defaultskin), std::string("qingshan.skn"));
}

void SkinsTest::galleryDownloadsInstallOnceAndKeepToTheSkinsFolder() {
  SkinSetup t("");
  test::HttpServer server;
  const std::string skin = t.f.folder().read("skins/moye.skn");
  server.getBody("/files/dark.skn", skin, "application/octet-stream");
  test::ModalResponder responder;
  gui::SkinManager* m = t.skins.manager;
  auto command = [&](const std::string& downname, const std::string& path) {
    m->urlactdo(QString::fromStdString("about:blank?[act/dskin][skinurl/" + server.url(path) +
                                       "][skinpic/http://127.0.0.1/p.gif][downname/" + downname +
                                       "][skinname/暗夜]"));
  };
  command("../../dark.skn", "/files/dark.skn");
  command("dark.skn", "/files/dark.skn");
  QVERIFY(responder.messages.isEmpty());
  QCOMPARE(t.f.folder().read("skins/dark.skn"), skin);
  QVERIFY(!std::filesystem::exists(t.f.folder().path() / "dark.skn"));
  const std::string list = t.list();
  QCOMPARE(list.find("[skinname/dark.skn]"), list.find("[skinname/"));  // one line, at the top
  QCOMPARE(list.find("[skinname/dark.skn]", list.find("\n")), std::string::npos);
  QCOMPARE(t.s().text(settings::defaultskin), std::string("dark.skn"));
  QCOMPARE(t.chrome()->margins().top, 26);

  // A failed download or a name with no file part installs nothing.
  server.clearRequests();
  command("x.skn", "/files/none.skn");
  command("..", "/files/dark.skn");
  m->urlactdo(QStringLiteral("about:blank?[act/cantdo][err/暂不提供]"));
  QCOMPARE(responder.messages, (QStringList{QStringLiteral("下载失败!"), QStringLiteral("下载失败!"),
                                            QStringLiteral("暂不提供")}));
  QVERIFY(!std::filesystem::exists(t.f.folder().path() / "skins/x.skn"));
  QCOMPARE(server.requestCount(), size_t(1));
  QCOMPARE(t.s().text(settings::defaultskin), std::string("dark.skn"));
}

void SkinsTest::devServerGalleryPageDownloadsAndUsesASkin() {
  test::TempDir state;
  devserver::DevServer server;
  devserver::DevServerOptions o;
  o.root = state / "srv";
  o.port = 0;
  o.books = 1;
  o.chapters = 1;
  std::string error;
  QVERIFY2(server.start(o, &error), error.c_str());
  SkinSetup t("moye.skn", server.serviceUrl());
  gui::SkinManager* m = t.skins.manager;
  const devserver::SkinGallery::Offer& offer = server.skins().offers().front();
  QVERIFY(!std::filesystem::exists(t.f.folder().path() / "skins" / offer.file));

  test::ModalResponder responder;
  bool acted = false;
  responder.onDialog = [&](QWidget* modal) {
    if (modal != m || acted) return;
    acted = true;
    m->tabs()->setCurrentIndex(1);
    // The gallery lists every offered skin with its preview.
    int shown = -1;
    const QString previews = QStringLiteral(
        "Array.from(document.images).every(function (i) { return i.complete && i.naturalWidth > 0; }) ? "
        "document.querySelectorAll('a.get').length : -1");
    QTRY_VERIFY_WITH_TIMEOUT(
        (m->galleryView()->page()->runJavaScript(previews, [&](const QVariant& v) { shown = v.toInt(); }),
         shown == static_cast<int>(server.skins().offers().size())),
        10000);
    shot(m, QStringLiteral("skin-gallery"));
    m->galleryView()->page()->runJavaScript(QStringLiteral("document.querySelector('a.get').click();"));
    QTRY_COMPARE_WITH_TIMEOUT(t.s().text(settings::defaultskin), offer.file, 10000);
    m->close();
  };
  t.w().command(gui::Command::skins)->trigger();
  responder.onDialog = nullptr;
  QVERIFY(acted);
  QVERIFY(responder.messages.isEmpty());
  // Downloaded into the skins folder, listed at the top with the gallery's
  // name and preview, and in use.
  QCOMPARE(t.f.folder().read("skins/" + offer.file), *server.skins().file(offer.file));
  const std::string list = t.list();
  QCOMPARE(list.find("[skinname/" + offer.file + "]"), list.find("[skinname/"));
  QVERIFY(list.find(server.skins().fileUrl(offer.preview)) != std::string::npos);
  QCOMPARE(t.stored("defaultskin"), offer.file);
  QCOMPARE(t.chrome()->skinFile(),
           QString::fromStdString((t.f.folder().path() / "skins" / offer.file).string()));
  QVERIFY(skins::loadSkin(t.f.folder().path() / "skins" / offer.file).complete());
  shot(&t.w(), QStringLiteral("main-") + QString::fromStdString(offer.file).section(QLatin1Char('.'), 0, 0));
}

TML_GUI_TEST_MAIN(SkinsTest)
#include "skins_test.moc"
