#pragma once

class QWebEngineView;

namespace tml::gui {

class BookshelfController;
class ChapterListController;
class WebPage;

// The panes the main window owns for the whole run. Features that work with
// them are handed them when installed.
struct Panes {
  BookshelfController* bookshelf = nullptr;
  ChapterListController* chapters = nullptr;
  QWebEngineView* web = nullptr;  // the page beside the lists
  WebPage* webPage = nullptr;
};

}  // namespace tml::gui
