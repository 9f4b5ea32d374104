#pragma once

#include <QColor>
#include <QDialog>
#include <QToolButton>
#include <atomic>
#include <functional>
#include <vector>

#include "app/colour_button.h"
#include "options/options_form.h"
#include "speech/speech_engine.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QVBoxLayout;

namespace tml::gui {

class CaptionPreview;
class FeatureShell;
class HotKeyEdit;

// The options dialog ("选项配置"): seven pages over the options table.
// Nothing takes effect while it is open; "确认" stores, applies and writes
// everything at once, "重置" shows the stored values again.
class OptionsDialog : public QDialog {
  Q_OBJECT
 public:
  enum Page { Basic, HotKeys, Reading, Speech, Caption, Proxy, Download, PageCount };

  // The speech engine's installed voices; none when there is no engine.
  using VoiceList = std::function<std::vector<speech::Voice>()>;

  OptionsDialog(FeatureShell& shell, VoiceList voices);

  // showset: every control from the stored values, the preview redrawn, the
  // page chosen; shown modally unless it is showing already.
  void showset(Page page);
  // The same without showing ("重置"). The voice list is filled the first
  // time.
  void loadControls();
  Page currentPage() const;

  options::OptionsForm form() const;
  void setForm(const options::OptionsForm& form);

  // "确认", "重置", "刷新" (voices), "测试代理".
  void confirm();
  void reset() { loadControls(); }
  void refreshVoices();
  void testProxy();
  // setdem: the caption preview from the controls.
  void setdem();

  QPushButton* confirmButton() const { return m_confirm; }
  QPushButton* resetButton() const { return m_reset; }
  QPushButton* proxyTestButton() const { return m_proxyTest; }
  CaptionPreview* preview() const { return m_preview; }
  QListWidget* pageList() const { return m_pages; }
  // Shows one page without the dialog being modal (screenshots).
  void choosePage(Page page);

 private:
  // Set when the program ends while the proxy test runs, which then ends at once.
  std::atomic<bool> m_cancel{false};
  struct HotKeyGroup {
    QRadioButton* preset = nullptr;
    QRadioButton* custom = nullptr;
    HotKeyEdit* field = nullptr;
  };

  QWidget* buildBasicPage();
  QWidget* buildHotKeyPage();
  QWidget* buildReadingPage();
  QWidget* buildSpeechPage();
  QWidget* buildCaptionPage();
  QWidget* buildProxyPage();
  QWidget* buildDownloadPage();
  HotKeyGroup hotKeyGroup(QWidget* page, const QString& title, const QString& presetCaption,
                          const QString& name, QVBoxLayout* into);
  QCheckBox* flag(QWidget* page, const char* name, const QString& caption);
  void fillFonts();

  FeatureShell& m_shell;
  VoiceList m_voiceList;
  bool m_voicesListed = false;

  QListWidget* m_pages = nullptr;
  QStackedWidget* m_stack = nullptr;
  QPushButton* m_confirm = nullptr;
  QPushButton* m_reset = nullptr;

  // "基础"
  QCheckBox *m_autostart = nullptr, *m_autoup = nullptr, *m_closehide = nullptr, *m_closenoqr = nullptr,
            *m_autodbook = nullptr;
  QSpinBox *m_sscount = nullptr, *m_ssout = nullptr;
  // "热键"
  HotKeyGroup m_showkey, m_capkey, m_bosskey;
  QCheckBox* m_bossstop = nullptr;
  // "阅读"
  QCheckBox* m_automark = nullptr;
  // "朗读"
  QComboBox* m_voicecom = nullptr;
  QSlider* m_voicerate = nullptr;
  QLabel* m_voicerateLabel = nullptr;
  QCheckBox *m_voiceread = nullptr, *m_autonext = nullptr;
  // "字幕"
  QCheckBox *m_showcaption = nullptr, *m_captionlock = nullptr, *m_captionbold = nullptr,
            *m_showshade = nullptr, *m_showback = nullptr, *m_showshadow = nullptr, *m_vertical = nullptr;
  QComboBox *m_fontcom = nullptr, *m_shadetype = nullptr;
  QSpinBox* m_captionsize = nullptr;
  ColourButton *m_captioncolor = nullptr, *m_shadecolor = nullptr, *m_backcolor = nullptr,
               *m_shadowcolor = nullptr;
  CaptionPreview* m_preview = nullptr;
  // "代理"
  QCheckBox* m_useproxy = nullptr;
  QComboBox* m_proxytype = nullptr;
  QLineEdit *m_proxyserver = nullptr, *m_proxyport = nullptr, *m_proxyuser = nullptr, *m_proxypass = nullptr;
  QPushButton* m_proxyTest = nullptr;
  // "下载"
  QSpinBox *m_downthreads = nullptr, *m_downdelay = nullptr;
};

}  // namespace tml::gui
