/*
 * Edits the reading template's colours, fonts, sizes, line heights and bold flags, with a web
 * preview beside the form. The form and reader::TemplateValues are copied into each other by
 * values() and setValues(), and exec() reloads both the fields and the preview from the saved
 * template first. Preview writes temp.html and loads it, confirming writes bank.html and closes
 * the window. After each load the page body's HTML is passed through reader::fillPreview and
 * written back, and then previewShown is emitted.
 */
#include "editing/template_editor_window.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "fs/app_paths.h"

namespace tml::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The preview shows local template files only: links in them go nowhere.
class PreviewPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  // Link clicks are refused, and so is any address that is not a local file; the main-frame flag
  // is not consulted.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool) override {
    return type != NavigationTypeLinkClicked && url.isLocalFile();
  }
};

QComboBox* fontBox(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setEditable(true);
  // Editable, so a family that is not installed can still be shown and kept as it was read.
  box->addItems(QFontDatabase::families());
  box->setMinimumWidth(150);
  return box;
}

}  // namespace

NumberField::NumberField(int maximum, QWidget* parent) : QSpinBox(parent) { setRange(0, maximum); }

// The raw text is kept beside its number. " 16 " becomes 16 and is handed back unchanged as " 16 "
// while the value stays 16; text that is not a plain number reads as 0.
void NumberField::setValueText(const std::string& text) {
  m_read = text;
  m_readValue = QString::fromStdString(text).trimmed().toInt();
  // setValue clamps to the range, so 150 in a field with maximum 100 shows 100, which no longer
  // equals the number read, so valueText writes "100".
  setValue(m_readValue);
}

std::string NumberField::valueText() const {
  // An untouched field returns exactly the text it was given; a changed one returns the plain
  // number.
  if (value() == m_readValue) return m_read;
  return std::to_string(value());
}

TemplateEditorWindow::TemplateEditorWindow(const fs::AppPaths& paths, QWidget* parent)
    : QDialog(parent), m_paths(paths) {
  setObjectName(QStringLiteral("viewmodeform"));
  setWindowTitle(QStringLiteral("阅读模板"));
  setModal(true);

  auto* back = new QGroupBox(QStringLiteral("背景："), this);
  auto* backForm = new QFormLayout(back);
  m_backColor = new ColourButton(back);
  m_backColor->showText(true);
  backForm->addRow(QStringLiteral("背景颜色："), m_backColor);

  // Body and heading use the same group of controls; the references are filled with the widgets
  // made here.
  auto textGroup = [this](const QString& title, QComboBox*& font, NumberField*& size, ColourButton*& colour,
                          NumberField*& height, QCheckBox*& bold) {
    auto* group = new QGroupBox(title, this);
    auto* form = new QFormLayout(group);
    font = fontBox(group);
    // Font sizes go from 0 to 100; line heights, shown in percent, from 0 to 1000.
    size = new NumberField(100, group);
    colour = new ColourButton(group);
    colour->showText(true);
    height = new NumberField(1000, group);
    height->setSuffix(QStringLiteral("%"));
    bold = new QCheckBox(QStringLiteral("加粗"), group);
    form->addRow(QStringLiteral("字体："), font);
    form->addRow(QStringLiteral("字号："), size);
    form->addRow(QStringLiteral("颜色："), colour);
    form->addRow(QStringLiteral("行高："), height);
    form->addRow(QString(), bold);
    return group;
  };
  QGroupBox* body =
      textGroup(QStringLiteral("正文"), m_bodyFont, m_bodySize, m_bodyColor, m_bodyHeight, m_bodyBold);
  QGroupBox* head =
      textGroup(QStringLiteral("标题"), m_headFont, m_headSize, m_headColor, m_headHeight, m_headBold);

  auto* line = new QGroupBox(QStringLiteral("分隔线"), this);
  auto* lineForm = new QFormLayout(line);
  m_lineColor = new ColourButton(line);
  m_lineColor->showText(true);
  m_lineSize = new NumberField(100, line);
  lineForm->addRow(QStringLiteral("颜色："), m_lineColor);
  lineForm->addRow(QStringLiteral("粗细："), m_lineSize);

  const std::pair<ColourButton*, const char*> names[] = {{m_backColor, "backcolor"},
                                                         {m_bodyColor, "bodycolor"},
                                                         {m_headColor, "headcolor"},
                                                         {m_lineColor, "linecolor"}};
  // The object names let tests and lookups find each control by name.
  for (const auto& [w, name] : names) w->setObjectName(QString::fromLatin1(name));
  m_bodyFont->setObjectName(QStringLiteral("bodyfont"));
  m_headFont->setObjectName(QStringLiteral("headfont"));
  m_bodySize->setObjectName(QStringLiteral("bodysize"));
  m_headSize->setObjectName(QStringLiteral("headsize"));
  m_bodyHeight->setObjectName(QStringLiteral("bodyheight"));
  m_headHeight->setObjectName(QStringLiteral("headheight"));
  m_bodyBold->setObjectName(QStringLiteral("bodyblod"));
  m_headBold->setObjectName(QStringLiteral("headblod"));
  m_lineSize->setObjectName(QStringLiteral("linesize"));

  auto* controls = new QVBoxLayout;
  controls->addWidget(back);
  controls->addWidget(body);
  controls->addWidget(head);
  controls->addWidget(line);
  controls->addStretch();

  m_preview = new QWebEngineView(this);
  m_preview->setObjectName(QStringLiteral("preview"));
  auto* page = new PreviewPage(m_preview);
  // Preview pages may not reach remote addresses or open new windows.
  page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  m_preview->setPage(page);
  m_preview->setContextMenuPolicy(Qt::NoContextMenu);
  m_preview->setMinimumSize(420, 420);
  // Every finished load, whether of the saved template or of a preview, goes through pageLoaded.
  connect(m_preview, &QWebEngineView::loadFinished, this, &TemplateEditorWindow::pageLoaded);

  auto* top = new QHBoxLayout;
  top->addLayout(controls);
  top->addWidget(m_preview, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  const std::pair<const char*, void (TemplateEditorWindow::*)()> actions[] = {
      {"重置", &TemplateEditorWindow::reset},
      {"恢复默认", &TemplateEditorWindow::restoreDefaults},
      {"预览", &TemplateEditorWindow::preview},
      {"确认保存", &TemplateEditorWindow::confirmSave}};
  for (const auto& [caption, slot] : actions) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    buttons->addWidget(b);
  }

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(buttons);
  resize(860, 560);
}

int TemplateEditorWindow::exec() {
  // Each opening starts from the template on disk, so changes left unsaved last time are dropped.
  reset();
  return QDialog::exec();
}

reader::TemplateValues TemplateEditorWindow::values() const {
  reader::TemplateValues v;
  auto s = [](const QString& t) { return t.toStdString(); };
  v.backColor = s(m_backColor->colourText());
  v.bodyFont = s(m_bodyFont->currentText());
  v.bodySize = m_bodySize->valueText();
  v.bodyColor = s(m_bodyColor->colourText());
  v.bodyHeight = m_bodyHeight->valueText();
  v.bodyBold = m_bodyBold->isChecked();
  v.headFont = s(m_headFont->currentText());
  v.headSize = m_headSize->valueText();
  v.headColor = s(m_headColor->colourText());
  v.headHeight = m_headHeight->valueText();
  v.headBold = m_headBold->isChecked();
  v.lineColor = s(m_lineColor->colourText());
  v.lineSize = m_lineSize->valueText();
  return v;
}

void TemplateEditorWindow::setValues(const reader::TemplateValues& v) {
  m_backColor->setColourText(q(v.backColor));
  m_bodyFont->setCurrentText(q(v.bodyFont));
  m_bodySize->setValueText(v.bodySize);
  m_bodyColor->setColourText(q(v.bodyColor));
  m_bodyHeight->setValueText(v.bodyHeight);
  m_bodyBold->setChecked(v.bodyBold);
  m_headFont->setCurrentText(q(v.headFont));
  m_headSize->setValueText(v.headSize);
  m_headColor->setColourText(q(v.headColor));
  m_headHeight->setValueText(v.headHeight);
  m_headBold->setChecked(v.headBold);
  m_lineColor->setColourText(q(v.lineColor));
  m_lineSize->setValueText(v.lineSize);
}

void TemplateEditorWindow::reset() {
  // The preview starts with the saved template file while the fields take the values read from
  // disk.
  showFile(m_paths.templateFile());
  setValues(reader::loadTemplateValues(m_paths));
}

void TemplateEditorWindow::restoreDefaults() {
  // The defaults are only shown; they reach the saved template only through "确认保存".
  setValues(reader::defaultTemplateValues());
  preview();
}

void TemplateEditorWindow::preview() {
  (void)reader::savehtml(m_paths, "temp.html", values());
  showFile(m_paths.path("book/temp.html"));
}

void TemplateEditorWindow::confirmSave() {
  (void)reader::savehtml(m_paths, "bank.html", values());
  accept();
}

void TemplateEditorWindow::showFile(const std::filesystem::path& file) {
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
  // A new query each time, so the same file is read again from disk.
  static int generation = 0;
  url.setQuery(QStringLiteral("v=%1").arg(++generation));
  m_preview->load(url);
}

void TemplateEditorWindow::pageLoaded(bool ok) {
  if (!ok) return;
  // The first script removes the body's border and returns its HTML, or an empty text when the
  // page has no body.
  m_preview->page()->runJavaScript(
      QStringLiteral("(function () { if (!document.body) return ''; document.body.style.border = 'none';"
                     " return document.body.innerHTML; })()"),
      [this](const QVariant& body) {
        // A page destroyed with the window answers pending scripts with nothing.
        if (!body.isValid()) return;
        // The filled HTML goes into a one-element JSON array so it reaches the script as a quoted,
        // escaped literal; the script then reads element 0.
        const QString filled = QString::fromStdString(reader::fillPreview(body.toString().toStdString()));
        const QString json =
            QString::fromUtf8(QJsonDocument(QJsonArray{filled}).toJson(QJsonDocument::Compact));
        m_preview->page()->runJavaScript(
            QStringLiteral("if (document.body) document.body.innerHTML = %1[0]; true").arg(json),
            [this](const QVariant& done) {
              // previewShown comes only after the filled HTML has been written into the page.
              if (done.isValid()) Q_EMIT previewShown();
            });
      });
}

}  // namespace tml::gui
