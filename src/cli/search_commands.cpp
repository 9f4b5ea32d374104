// tomeloft-cli search: search the websites of the rule pack for a book.
#include <CLI/CLI.hpp>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>

#include "cli_common.h"
#include "commands.h"
#include "search/add_book_form.h"
#include "search/book_search.h"
#include "search/search_results.h"
#include "settings/settings_table.h"

namespace tml::cli {
namespace {

// Prints each notice as it arrives: hits on stdout, the status lines the
// add-book dialog would show on stderr. The notices come from the search's
// threads one at a time.
class PrintingEvents : public search::SearchEvents {
 public:
  void begin(search::SearchId id) {
    std::lock_guard lock(m_mutex);
    m_results.begin(id);
    std::cerr << field(m_results.statusLeft()) << std::endl;
  }
  void searchHit(search::SearchId id, const search::SearchHit& h) override {
    std::lock_guard lock(m_mutex);
    m_results.searchHit(id, h);
    std::cout << field(h.bookName) << "\t" << field(h.siteName) << "\t" << field(h.author) << "\t"
              << field(h.latestChapter) << "\t" << field(h.muluUrl) << std::endl;
  }
  void siteFinished(search::SearchId id, const std::string& siteName) override {
    std::lock_guard lock(m_mutex);
    m_results.siteFinished(id, siteName);
    std::cerr << field(m_results.statusLeft()) << "\t" << field(m_results.statusRight()) << std::endl;
  }
  void searchEnded(search::SearchId id) override {
    {
      std::lock_guard lock(m_mutex);
      m_results.searchEnded(id);
      std::cerr << field(m_results.statusLeft()) << std::endl;
      m_ended = true;
    }
    m_cv.notify_all();
  }
  void waitEnd() {
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return m_ended; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  search::SearchResults m_results;
  bool m_ended = false;
};

void runSearch(const std::string& home, const std::string& key, bool byAuthor, bool exact) {
  if (search::trimBlank(key).empty()) failWith("搜索词为空", 2);
  const fs::AppPaths paths = programFolder(home);
  const auto settings = programSettings(paths);
  PrintingEvents events;
  search::BookSearch searcher(paths, settings.get(), events);
  // The printer applies notices on the search's threads, so it learns the id
  // before the first notice can arrive.
  const search::SearchType type = byAuthor ? search::SearchType::ByAuthor : search::SearchType::ByName;
  events.begin(searcher.nextId());
  searcher.start(type, key, exact, search::searchSlots(*settings));
  events.waitEnd();
  // No site to ask is no answer, not "nothing found".
  if (searcher.ruleList().rules().empty()) failWith("规则包中没有搜索规则: " + paths.rulePackFile().string());
}

}  // namespace

void registerSearchCommands(CLI::App& app, const CommandBase& base) {
  auto* cmd = app.add_subcommand("search", "按书名（或作者）搜索规则包里选定的网站，每条结果一行");
  auto key = std::make_shared<std::string>();
  auto byAuthor = std::make_shared<bool>(false);
  auto exact = std::make_shared<bool>(false);
  cmd->add_option("KEY", *key, "搜索词（不去掉首尾空白）")->required();
  cmd->add_flag("--author", *byAuthor, "按作者搜索");
  cmd->add_flag("--exact", *exact, "准确搜索：只要与搜索词完全相同的结果");
  cmd->callback([=] { runSearch(base.home(), *key, *byAuthor, *exact); });
}

}  // namespace tml::cli
