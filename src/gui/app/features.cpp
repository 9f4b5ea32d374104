#include "app/features.h"

#include <QCoreApplication>

#include "account/account_feature.h"
#include "app/main_window.h"
#include "reader/reader_install.h"
#include "search/add_book_install.h"
#include "speech/speech_install.h"
#include "update/update_checker.h"

namespace tml::gui {

void installFeatures(MainWindow& window) {
  // One line per feature, in the order their start-up steps must run.
  const ReaderFeatures reader = installReader(window);
  installAddBook(window, reader.reader);
  installSpeech(window, window.bookshelf(), window.chapters());
  installUpdate(window, QCoreApplication::applicationDirPath().toStdString());
  installAccount(window, window.bookshelf());
}

}  // namespace tml::gui
