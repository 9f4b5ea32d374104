/*
 * Installs each feature into the main window in a fixed order and hands objects to the features
 * that need each other. The reader goes to add-book, add-book's result to search, the account to
 * the search-rule editor, and the speech controller's voices and caption to the options dialog.
 */
#include "app/features.h"

#include <QCoreApplication>
#include <QToolButton>

#include "account/account_feature.h"
#include "app/main_window.h"
#include "download/download_install.h"
#include "editing/editing_install.h"
#include "options/options_install.h"
#include "reader/reader_install.h"
#include "search/add_book_install.h"
#include "search/search_install.h"
#include "search/search_set_dialog.h"
#include "skins/skins_install.h"
#include "speech/caption_window.h"
#include "speech/speech_controller.h"
#include "speech/speech_install.h"
#include "update/update_checker.h"

namespace tml::gui {

void installFeatures(MainWindow& window) {
  const Panes& panes = window.panes();
  // One line per feature, in the order their start-up steps must run.
  const ReaderFeatures reader = installReader(window, panes);
  installDownload(window, panes);
  SearchSetDialog* searchRules =
      installSearch(window, installAddBook(window, panes.bookshelf, reader.reader));
  gui::speech::SpeechController* speech = installSpeech(window, panes.bookshelf, panes.chapters);
  installUpdate(window, QCoreApplication::applicationDirPath().toStdString());
  AccountFeature* account = installAccount(window, panes.bookshelf);
  // The search-rule editor's 上传/下载 need the login.
  searchRules->setAccount({[account]() -> const account::Account* {
                             return account->checklogin() ? &account->account() : nullptr;
                           },
                           [account] { account->loginFailed(); }});
  installEditing(window, *panes.chapters, *panes.bookshelf, reader.reader);
  OptionsSetup optionsSetup;
  optionsSetup.voices = [speech] { return speech->installedVoices(); };
  // Options are installed after speech because the voice list is read through the speech
  // controller captured here.
  const OptionsFeatures options = installOptions(window, std::move(optionsSetup));
  // "朗读配置" and the caption's settings button open their pages of the
  // options dialog; options confirmed there are applied to the caption.
  OptionsDialog* dialog = options.dialog;
  window.provide(Command::speechSettings, dialog, [dialog] { dialog->showset(OptionsDialog::Speech); });
  QToolButton* captionSettings = speech->caption()->button(speech::CaptionWindow::Settings);
  // The caption's settings button is enabled here, once the options dialog exists to open.
  captionSettings->setEnabled(true);
  QObject::connect(captionSettings, &QToolButton::clicked, dialog,
                   [dialog] { dialog->showset(OptionsDialog::Caption); });
  QObject::connect(&window.events(), &ShellEvents::settingsApplied, speech->caption(),
                   &speech::CaptionWindow::setcaption);
  installSkins(window);
}

}  // namespace tml::gui
