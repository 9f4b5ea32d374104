#pragma once

#include <QDialog>
#include <atomic>

class QProgressBar;
class QTabWidget;
class QWebEngineView;

namespace tml::gui {

class FeatureShell;
class SkinChrome;
class WebPage;

// The skin manager ("皮肤管理"): the installed skins ("我的皮肤", from
// skins/skin.txt) and the service's gallery ("更多皮肤"). Links in either
// page give it commands: use, delete, download and install a skin.
class SkinManager : public QDialog {
  Q_OBJECT
 public:
  SkinManager(FeatureShell& shell, SkinChrome& chrome);

  // Loads both pages and shows the dialog modally.
  void open();
  // The first page anew from skins/skin.txt.
  void reloadList();

  // urlactdo: a command of the gallery page; urlactdo1: of the local list.
  void urlactdo(const QString& address);
  void urlactdo1(const QString& address);

  // dskin: downloads a skin and installs it; nskin: puts it at the top of
  // the list; cskin: uses it; sskin: takes it off the list (the file stays).
  void dskin(const QString& skinurl, const QString& skinpic, const QString& downname,
             const QString& skinname);
  void cskin(const QString& fileName);
  void sskin(const QString& fileName);

  QWebEngineView* listView() const { return m_list; }
  QWebEngineView* galleryView() const { return m_gallery; }
  QTabWidget* tabs() const { return m_tabs; }
  // The list text the first page shows (after its load).
  QString listText() const { return m_listText; }

 Q_SIGNALS:
  // The first page shows the current list.
  void listShown();

 private:
  void nskin(const QString& fileName, const QString& skinpic, const QString& skinname);

  FeatureShell& m_shell;
  SkinChrome& m_chrome;
  QTabWidget* m_tabs;
  QWebEngineView* m_list;
  QWebEngineView* m_gallery;
  WebPage* m_listPage;
  WebPage* m_galleryPage;
  QProgressBar* m_progress;
  QString m_listText;
  // Set when the program ends while a skin downloads, which then ends at once.
  std::atomic<bool> m_cancel{false};
};

}  // namespace tml::gui
