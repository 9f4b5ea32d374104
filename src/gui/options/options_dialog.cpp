#include "options/options_dialog.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/feature_shell.h"
#include "app/off_ui_thread.h"
#include "fs/app_paths.h"
#include "options/caption_preview.h"
#include "options/hotkey_edit.h"
#include "options/proxy_test.h"
#include "settings/settings_table.h"

namespace tml::gui {

namespace {

QColor toQColor(reader::Colour c) { return QColor(reader::redOf(c), reader::greenOf(c), reader::blueOf(c)); }
reader::Colour fromQColor(const QColor& c) { return reader::rgb(c.red(), c.green(), c.blue()); }
QString q(const std::string& s) { return QString::fromStdString(s); }
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// What "确认" applies besides storing. The window's own part (autorun, hot
// keys, lock button, close dialog) and the caption follow settingsApplied,
// which is emitted while the options file is write-protected.
class ShellApplier : public options::OptionsApplier {
 public:
  explicit ShellApplier(FeatureShell& shell) : m_shell(shell) {}
  void usesetx(const settings::UseSetPlan&) override { Q_EMIT m_shell.events().settingsApplied(); }
  void setcaption() override {}
  void setCloseState(const app::CloseState&) override {}

 private:
  FeatureShell& m_shell;
};

QLabel* note(const char* text, QWidget* parent) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setStyleSheet(QStringLiteral("color: gray"));
  return l;
}

}  // namespace

OptionsDialog::OptionsDialog(FeatureShell& shell, VoiceList voices)
    : QDialog(shell.window()), m_shell(shell), m_voiceList(std::move(voices)) {
  setObjectName(QStringLiteral("setform"));
  setWindowTitle(QStringLiteral("选项配置"));
  setModal(true);
  m_pages = new QListWidget(this);
  m_pages->setObjectName(QStringLiteral("pages"));
  m_pages->setFixedWidth(88);
  m_pages->setSpacing(3);
  m_stack = new QStackedWidget(this);
  const std::pair<const char*, QWidget*> pages[] = {{"基础", buildBasicPage()},   {"热键", buildHotKeyPage()},
                                                    {"阅读", buildReadingPage()}, {"朗读", buildSpeechPage()},
                                                    {"字幕", buildCaptionPage()}, {"代理", buildProxyPage()},
                                                    {"下载", buildDownloadPage()}};
  for (const auto& [title, page] : pages) {
    m_pages->addItem(QString::fromUtf8(title));
    m_stack->addWidget(page);
  }
  connect(m_pages, &QListWidget::currentRowChanged, m_stack, &QStackedWidget::setCurrentIndex);
  m_pages->setCurrentRow(0);

  m_confirm = new QPushButton(QStringLiteral("确认"), this);
  m_confirm->setObjectName(QStringLiteral("confirm"));
  m_reset = new QPushButton(QStringLiteral("重置"), this);
  m_reset->setObjectName(QStringLiteral("reset"));
  m_confirm->setDefault(true);
  connect(m_confirm, &QPushButton::clicked, this, &OptionsDialog::confirm);
  connect(m_reset, &QPushButton::clicked, this, &OptionsDialog::reset);

  auto* body = new QHBoxLayout;
  body->addWidget(m_pages);
  body->addWidget(m_stack, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_confirm);
  buttons->addWidget(m_reset);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addLayout(buttons);
  resize(600, 440);

  // The fonts once, when the dialog is made; the voices when it is first
  // shown, since asking the speech engine would slow the program's start.
  fillFonts();
}

QCheckBox* OptionsDialog::flag(QWidget* page, const char* name, const QString& caption) {
  auto* box = new QCheckBox(caption, page);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

QWidget* OptionsDialog::buildBasicPage() {
  auto* page = new QWidget(this);
  m_autostart = flag(page, "autostart", QStringLiteral("开机启动程序"));
  m_autoup = flag(page, "autoup", QStringLiteral("启动时检测更新"));
  m_closehide = flag(page, "toolbar", QStringLiteral("关闭时隐藏到托盘"));
  m_closenoqr = flag(page, "tooltxt", QStringLiteral("关闭时不再提示"));
  m_autodbook = flag(page, "closequit", QStringLiteral("启动时更新全部小说"));
  m_sscount = new QSpinBox(page);
  m_sscount->setObjectName(QStringLiteral("sscount"));
  m_sscount->setRange(1, 10);
  m_ssout = new QSpinBox(page);
  m_ssout->setObjectName(QStringLiteral("ssout"));
  m_ssout->setRange(1, 30);

  auto* layout = new QVBoxLayout(page);
  for (QCheckBox* b : {m_autostart, m_autoup, m_closehide, m_closenoqr, m_autodbook}) layout->addWidget(b);
  layout->addSpacing(8);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("搜索并发进程数"), m_sscount);
  form->addRow(QString(), note("适量即可，当网速有限时，过多的线程反而会\n降低搜索效率。", page));
  form->addRow(QStringLiteral("搜索响应超时设置（秒）"), m_ssout);
  form->addRow(QString(), note("缩短响应时间可以提高搜索效率，但也可能让\n你错过一些搜索结果。", page));
  layout->addLayout(form);
  layout->addStretch(1);
  return page;
}

OptionsDialog::HotKeyGroup OptionsDialog::hotKeyGroup(QWidget* page, const QString& title,
                                                      const QString& presetCaption, const QString& name,
                                                      QVBoxLayout* into) {
  auto* box = new QGroupBox(title, page);
  HotKeyGroup g;
  g.preset = new QRadioButton(presetCaption, box);
  g.preset->setObjectName(name + QLatin1Char('1'));
  g.custom = new QRadioButton(QStringLiteral("自定义"), box);
  g.custom->setObjectName(name + QLatin1Char('2'));
  g.field = new HotKeyEdit(box);
  g.field->setObjectName(name + QLatin1Char('v'));
  g.field->setFixedWidth(140);
  auto* layout = new QHBoxLayout(box);
  layout->addWidget(g.preset);
  layout->addSpacing(12);
  layout->addWidget(g.custom);
  layout->addWidget(g.field);
  layout->addStretch(1);
  // Choosing the default disables the field, which keeps its text.
  HotKeyEdit* field = g.field;
  connect(g.custom, &QRadioButton::toggled, field, &QWidget::setEnabled);
  into->addWidget(box);
  return g;
}

QWidget* OptionsDialog::buildHotKeyPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  m_showkey = hotKeyGroup(page, QStringLiteral("呼出热键"), QStringLiteral("默认 ALT+B"),
                          QStringLiteral("showkey"), layout);
  m_capkey = hotKeyGroup(page, QStringLiteral("字幕热键"), QStringLiteral("默认 ALT+C"),
                         QStringLiteral("capkey"), layout);
  m_bosskey = hotKeyGroup(page, QStringLiteral("老板键"), QStringLiteral("默认 ALT+X"),
                          QStringLiteral("bosskey"), layout);
  m_bossstop = flag(page, "bossstop", QStringLiteral("隐藏的同时停止朗读"));
  layout->addWidget(m_bossstop);
  layout->addStretch(1);
  return page;
}

QWidget* OptionsDialog::buildReadingPage() {
  auto* page = new QWidget(this);
  m_automark = flag(page, "automark", QStringLiteral("阅读时自动规整"));
  auto* edit = new QPushButton(QStringLiteral("阅读模板配置"), page);
  edit->setObjectName(QStringLiteral("readTemplate"));
  connect(edit, &QPushButton::clicked, this, [this] {
    QAction* a = m_shell.command(Command::readTemplate);
    if (a->isEnabled()) a->trigger();
  });
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(m_automark);
  auto* row = new QHBoxLayout;
  row->addWidget(edit);
  row->addStretch(1);
  layout->addLayout(row);
  layout->addStretch(1);
  return page;
}

QWidget* OptionsDialog::buildSpeechPage() {
  auto* page = new QWidget(this);
  m_voicecom = new QComboBox(page);
  m_voicecom->setObjectName(QStringLiteral("voicecom"));
  m_voicecom->setMinimumWidth(220);
  auto* refresh = new QPushButton(QStringLiteral("刷新"), page);
  refresh->setObjectName(QStringLiteral("voicereb"));
  refresh->setToolTip(QStringLiteral("刷新"));
  connect(refresh, &QPushButton::clicked, this, &OptionsDialog::refreshVoices);
  m_voicerate = new QSlider(Qt::Horizontal, page);
  m_voicerate->setObjectName(QStringLiteral("voicerate"));
  m_voicerate->setRange(-10, 10);
  m_voicerate->setFixedWidth(200);
  m_voicerateLabel = new QLabel(QStringLiteral("0"), page);
  m_voicerateLabel->setObjectName(QStringLiteral("voicerateLabel"));
  // The label follows the slider while it is dragged.
  connect(m_voicerate, &QSlider::valueChanged, m_voicerateLabel,
          [this](int v) { m_voicerateLabel->setText(QString::number(v)); });
  m_voiceread = flag(page, "voiceread", QStringLiteral("同步阅读状态"));
  m_autonext = flag(page, "autonext", QStringLiteral("读完自动进入下一章"));
  auto* guide = new QPushButton(QStringLiteral("如何中文朗读？"), page);
  guide->setObjectName(QStringLiteral("speechGuide"));
  connect(guide, &QPushButton::clicked, this, [this] {
    QAction* a = m_shell.command(Command::speechGuide);
    if (a->isEnabled()) a->trigger();
  });

  auto* layout = new QVBoxLayout(page);
  auto* voiceRow = new QHBoxLayout;
  voiceRow->addWidget(new QLabel(QStringLiteral("语音选择："), page));
  voiceRow->addWidget(m_voicecom);
  voiceRow->addWidget(refresh);
  voiceRow->addStretch(1);
  auto* rateRow = new QHBoxLayout;
  rateRow->addWidget(new QLabel(QStringLiteral("朗读速度："), page));
  rateRow->addWidget(m_voicerate);
  rateRow->addWidget(m_voicerateLabel);
  rateRow->addStretch(1);
  layout->addLayout(voiceRow);
  layout->addLayout(rateRow);
  layout->addWidget(m_voiceread);
  layout->addWidget(m_autonext);
  auto* guideRow = new QHBoxLayout;
  guideRow->addWidget(guide);
  guideRow->addStretch(1);
  layout->addLayout(guideRow);
  layout->addStretch(1);
  return page;
}

QWidget* OptionsDialog::buildCaptionPage() {
  auto* page = new QWidget(this);
  m_showcaption = flag(page, "showcaption", QStringLiteral("显示字幕"));
  m_captionlock = flag(page, "captionlock", QStringLiteral("锁定字幕"));
  m_fontcom = new QComboBox(page);
  m_fontcom->setObjectName(QStringLiteral("fontcom"));
  m_fontcom->setMaximumWidth(180);
  m_captionsize = new QSpinBox(page);
  m_captionsize->setObjectName(QStringLiteral("captionsize"));
  m_captionsize->setRange(0, 100);
  m_captioncolor = new ColourButton(page);
  m_captioncolor->setObjectName(QStringLiteral("captioncolor"));
  m_captionbold = flag(page, "captionbold", QStringLiteral("粗体"));
  m_showshade = flag(page, "showshade", QStringLiteral("渐变："));
  m_shadecolor = new ColourButton(page);
  m_shadecolor->setObjectName(QStringLiteral("shadecolor"));
  m_shadetype = new QComboBox(page);
  m_shadetype->setObjectName(QStringLiteral("shadetype"));
  for (const char* t :
       {"从左到右渐变", "从右到左渐变", "从上到下渐变", "从下到上渐变", "从中间到左右", "从中间到上下"})
    m_shadetype->addItem(QString::fromUtf8(t));
  m_showback = flag(page, "showback", QStringLiteral("背景："));
  m_backcolor = new ColourButton(page);
  m_backcolor->setObjectName(QStringLiteral("backcolor"));
  m_showshadow = flag(page, "showshadow", QStringLiteral("阴影："));
  m_shadowcolor = new ColourButton(page);
  m_shadowcolor->setObjectName(QStringLiteral("shadowcolor"));
  // Kept and stored, never shown: it only turns the preview.
  m_vertical = flag(page, "vertical", QStringLiteral("竖向"));
  m_vertical->hide();

  auto* grid = new QGridLayout;
  grid->addWidget(m_showcaption, 0, 0, 1, 2);
  grid->addWidget(m_captionlock, 0, 2, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("字体："), page), 1, 0);
  grid->addWidget(m_fontcom, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("大小："), page), 1, 2);
  grid->addWidget(m_captionsize, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("颜色："), page), 2, 0);
  grid->addWidget(m_captioncolor, 2, 1);
  grid->addWidget(m_captionbold, 2, 2);
  grid->addWidget(m_showshade, 3, 0);
  grid->addWidget(m_shadecolor, 3, 1);
  grid->addWidget(m_shadetype, 3, 2, 1, 2);
  grid->addWidget(m_showback, 4, 0);
  grid->addWidget(m_backcolor, 4, 1);
  grid->addWidget(m_showshadow, 4, 2);
  grid->addWidget(m_shadowcolor, 4, 3);
  grid->setColumnStretch(4, 1);

  auto* previewArea = new QWidget(page);
  previewArea->setObjectName(QStringLiteral("previewArea"));
  previewArea->setMinimumHeight(150);
  m_preview = new CaptionPreview(previewArea);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(grid);
  layout->addWidget(previewArea, 1);

  for (QCheckBox* b : {m_captionbold, m_showshade, m_showback, m_showshadow, m_vertical})
    connect(b, &QCheckBox::toggled, this, &OptionsDialog::setdem);
  for (ColourButton* b : {m_captioncolor, m_shadecolor, m_backcolor, m_shadowcolor})
    connect(b, &ColourButton::colourChanged, this, &OptionsDialog::setdem);
  connect(m_fontcom, &QComboBox::currentIndexChanged, this, &OptionsDialog::setdem);
  connect(m_shadetype, &QComboBox::currentIndexChanged, this, &OptionsDialog::setdem);
  connect(m_captionsize, &QSpinBox::valueChanged, this, &OptionsDialog::setdem);
  return page;
}

QWidget* OptionsDialog::buildProxyPage() {
  auto* page = new QWidget(this);
  m_useproxy = flag(page, "useproxy", QStringLiteral("启用代理"));
  m_proxytype = new QComboBox(page);
  m_proxytype->setObjectName(QStringLiteral("proxytype"));
  m_proxytype->addItems({QStringLiteral("SOCKS5代理"), QStringLiteral("HTTP代理")});
  m_proxytype->setMaximumWidth(220);
  auto line = [page](const char* name) {
    auto* e = new QLineEdit(page);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaximumWidth(220);
    return e;
  };
  m_proxyserver = line("proxyserver");
  m_proxyport = line("proxyport");
  m_proxyuser = line("proxyuser");
  m_proxypass = line("proxypass");
  m_proxypass->setEchoMode(QLineEdit::Password);
  m_proxyTest = new QPushButton(QStringLiteral("测试代理"), page);
  m_proxyTest->setObjectName(QStringLiteral("proxyTest"));
  connect(m_proxyTest, &QPushButton::clicked, this, &OptionsDialog::testProxy);

  auto* form = new QFormLayout;
  form->addRow(QString(), m_proxytype);
  form->addRow(QStringLiteral("服务器："), m_proxyserver);
  form->addRow(QStringLiteral("端口："), m_proxyport);
  form->addRow(QStringLiteral("用户名："), m_proxyuser);
  form->addRow(QStringLiteral("密码："), m_proxypass);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(m_useproxy);
  layout->addLayout(form);
  auto* row = new QHBoxLayout;
  row->addWidget(m_proxyTest);
  row->addStretch(1);
  layout->addLayout(row);
  layout->addStretch(1);
  return page;
}

QWidget* OptionsDialog::buildDownloadPage() {
  auto* page = new QWidget(this);
  m_downthreads = new QSpinBox(page);
  m_downthreads->setObjectName(QStringLiteral("downthreads"));
  m_downthreads->setRange(settings::downthreads.min, settings::downthreads.max);
  m_downdelay = new QSpinBox(page);
  m_downdelay->setObjectName(QStringLiteral("downdelay"));
  m_downdelay->setRange(settings::downdelay.min, settings::downdelay.max);
  m_downdelay->setSingleStep(100);
  m_downdelay->setSuffix(QStringLiteral(" 毫秒"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("同时下载章节数"), m_downthreads);
  form->addRow(QString(), note("同一本小说同时请求的章节页数，网站限制访问时\n请调低。", page));
  form->addRow(QStringLiteral("同一网站请求间隔"), m_downdelay);
  form->addRow(QString(), note("对同一网站相邻两次请求之间至少等待的时间，\n0 为不等待。", page));
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(form);
  layout->addStretch(1);
  return page;
}

void OptionsDialog::fillFonts() {
  // Vertical variants ("@" names) are not offered; the preview makes them.
  for (const QString& family : QFontDatabase::families())
    if (!family.startsWith(QLatin1Char('@'))) m_fontcom->addItem(family);
}

void OptionsDialog::refreshVoices() {
  m_voicesListed = true;
  m_voicecom->clear();
  if (m_voiceList)
    for (const speech::Voice& v : m_voiceList()) m_voicecom->addItem(q(v.description));
  if (m_voicecom->count() > 0) m_voicecom->setCurrentIndex(0);
}

OptionsDialog::Page OptionsDialog::currentPage() const { return static_cast<Page>(m_pages->currentRow()); }

void OptionsDialog::choosePage(Page page) { m_pages->setCurrentRow(page); }

void OptionsDialog::loadControls() {
  if (!m_voicesListed) refreshVoices();
  setForm(options::showset(m_shell.settings(), form(), m_voicecom->count()));
}

void OptionsDialog::showset(Page page) {
  loadControls();
  choosePage(page);
  if (!isVisible()) exec();
}

options::OptionsForm OptionsDialog::form() const {
  options::OptionsForm f;
  f.autostart = m_autostart->isChecked();
  f.autoup = m_autoup->isChecked();
  f.closehide = m_closehide->isChecked();
  f.closenoqr = m_closenoqr->isChecked();
  f.autodbook = m_autodbook->isChecked();
  f.sscount = m_sscount->value();
  f.ssout = m_ssout->value();
  auto hotKey = [](const HotKeyGroup& g) {
    return options::HotKeyChoice{g.custom->isChecked(), g.field->text().toStdString()};
  };
  f.showkey = hotKey(m_showkey);
  f.capkey = hotKey(m_capkey);
  f.bosskey = hotKey(m_bosskey);
  f.bossstop = m_bossstop->isChecked();
  f.automark = m_automark->isChecked();
  f.voiceIndex = m_voicecom->currentIndex();
  f.voiceRate = m_voicerate->value();
  f.voiceread = m_voiceread->isChecked();
  f.autonext = m_autonext->isChecked();
  f.showcaption = m_showcaption->isChecked();
  f.lockcap = m_captionlock->isChecked();
  f.captionfont = m_fontcom->currentText().toStdString();
  f.captionsize = m_captionsize->value();
  f.captioncolor = fromQColor(m_captioncolor->colour());
  f.shadecolor = fromQColor(m_shadecolor->colour());
  f.backcolor = fromQColor(m_backcolor->colour());
  f.shadowcolor = fromQColor(m_shadowcolor->colour());
  f.captionbold = m_captionbold->isChecked();
  f.showshade = m_showshade->isChecked();
  f.captionback = m_showback->isChecked();
  f.showshadow = m_showshadow->isChecked();
  f.vertical = m_vertical->isChecked();
  f.shadetype = m_shadetype->currentIndex();
  f.useproxy = m_useproxy->isChecked();
  f.proxytype = m_proxytype->currentIndex();
  f.proxyserver = m_proxyserver->text().toStdString();
  f.proxyport = m_proxyport->text().toStdString();
  f.proxyuser = m_proxyuser->text().toStdString();
  f.proxypass = m_proxypass->text().toStdString();
  f.downthreads = m_downthreads->value();
  f.downdelay = m_downdelay->value();
  return f;
}

void OptionsDialog::setForm(const options::OptionsForm& f) {
  m_autostart->setChecked(f.autostart);
  m_autoup->setChecked(f.autoup);
  m_closehide->setChecked(f.closehide);
  m_closenoqr->setChecked(f.closenoqr);
  m_autodbook->setChecked(f.autodbook);
  m_sscount->setValue(f.sscount);
  m_ssout->setValue(f.ssout);
  for (auto [g, c] : {std::pair{&m_showkey, &f.showkey}, {&m_capkey, &f.capkey}, {&m_bosskey, &f.bosskey}}) {
    (c->custom ? g->custom : g->preset)->setChecked(true);
    g->field->setEnabled(c->custom);
    g->field->setText(q(c->field));
  }
  m_bossstop->setChecked(f.bossstop);
  m_automark->setChecked(f.automark);
  if (f.voiceIndex >= 0 && f.voiceIndex < m_voicecom->count()) m_voicecom->setCurrentIndex(f.voiceIndex);
  m_voicerate->setValue(f.voiceRate);
  m_voiceread->setChecked(f.voiceread);
  m_autonext->setChecked(f.autonext);
  m_showcaption->setChecked(f.showcaption);
  m_captionlock->setChecked(f.lockcap);
  if (const int i = m_fontcom->findText(q(f.captionfont), Qt::MatchExactly | Qt::MatchCaseSensitive); i >= 0)
    m_fontcom->setCurrentIndex(i);
  m_captionsize->setValue(f.captionsize);
  m_captioncolor->setColour(toQColor(f.captioncolor));
  m_shadecolor->setColour(toQColor(f.shadecolor));
  m_backcolor->setColour(toQColor(f.backcolor));
  m_shadowcolor->setColour(toQColor(f.shadowcolor));
  m_captionbold->setChecked(f.captionbold);
  m_showshade->setChecked(f.showshade);
  m_showback->setChecked(f.captionback);
  m_showshadow->setChecked(f.showshadow);
  m_vertical->setChecked(f.vertical);
  if (f.shadetype >= 0 && f.shadetype < m_shadetype->count()) m_shadetype->setCurrentIndex(f.shadetype);
  m_useproxy->setChecked(f.useproxy);
  if (f.proxytype >= 0 && f.proxytype < m_proxytype->count()) m_proxytype->setCurrentIndex(f.proxytype);
  m_proxyserver->setText(q(f.proxyserver));
  m_proxyport->setText(q(f.proxyport));
  m_proxyuser->setText(q(f.proxyuser));
  m_proxypass->setText(q(f.proxypass));
  m_downthreads->setValue(f.downthreads);
  m_downdelay->setValue(f.downdelay);
  setdem();
}

void OptionsDialog::setdem() {
  CaptionLook look;
  look.font = m_fontcom->currentText();
  look.size = m_captionsize->value();
  look.colour = m_captioncolor->colour();
  look.bold = m_captionbold->isChecked();
  look.shade = m_showshade->isChecked();
  look.shadeColour = m_shadecolor->colour();
  look.shadeType = m_shadetype->currentIndex();
  look.back = m_showback->isChecked();
  look.backColour = m_backcolor->colour();
  look.shadow = m_showshadow->isChecked();
  look.shadowColour = m_shadowcolor->colour();
  look.vertical = m_vertical->isChecked();
  m_preview->setLook(look);
  // Upright it stands at the left, turned it stands at the right.
  m_preview->move(look.vertical
                      ? QPoint(qMax(8, m_preview->parentWidget()->width() - m_preview->width() - 16), 8)
                      : QPoint(16, 8));
}

void OptionsDialog::confirm() {
  ShellApplier applier(m_shell);
  options::confirmOptions(form(), m_shell.settings(), applier, false);
  accept();
}

void OptionsDialog::testProxy() {
  // The request runs beside the event loop so the window still paints; the
  // dialog takes no input until the answer is there.
  const options::OptionsForm f = form();
  const std::filesystem::path installIni = m_shell.paths().installFile();
  setEnabled(false);
  const std::string_view notice =
      runOffUiThread([&] { return options::testProxyNotice(f, installIni, &m_cancel); }, &m_cancel);
  setEnabled(true);
  if (m_cancel.load()) return;  // the program is ending
  m_shell.tsxx(q(notice));
}

}  // namespace tml::gui
