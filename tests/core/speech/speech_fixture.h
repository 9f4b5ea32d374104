#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fs/app_paths.h"
#include "library/book_files.h"
#include "library/library_db.h"
#include "settings/settings_table.h"
#include "speech/speech_session.h"
#include "support/temp_dir.h"

namespace tml::speech::test {

// A timer that runs its tasks only when the test moves time on.
class ManualTimer : public SpeechTimer {
 public:
  void singleShot(std::chrono::milliseconds delay, std::function<void()> task) override {
    m_tasks.emplace(m_now + delay, std::move(task));
  }
  void advance(std::chrono::milliseconds by) {
    m_now += by;
    while (!m_tasks.empty() && m_tasks.begin()->first <= m_now) {
      auto task = std::move(m_tasks.begin()->second);
      m_tasks.erase(m_tasks.begin());
      task();
    }
  }

 private:
  std::chrono::milliseconds m_now{0};
  std::multimap<std::chrono::milliseconds, std::function<void()>> m_tasks;
};

// Records what the session shows.
struct RecordingView : SpeechView {
  void stateChanged(SpeechState s, bool chapterButtons) override {
    states.push_back(s);
    buttons = chapterButtons;
  }
  void statusChanged(const std::string& label) override { status = label; }
  void captionTextChanged(const std::string& text) override { caption = text; }
  void wordSpoken(const SpokenWord& word) override { words.push_back(word); }
  void chapterMarkedRead(library::Id, library::Id zhangjieId) override { markedRead.push_back(zhangjieId); }

  std::vector<SpeechState> states;
  bool buttons = false;
  std::string status;
  std::string caption;
  std::vector<SpokenWord> words;
  std::vector<library::Id> markedRead;
};

// A program folder with a library, settings in memory and one book.
class SpeechLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(library::createLibraryFile(paths.libraryFile(), &error)) << error;
    db = library::LibraryDb::connectioncreat(paths, &error);
    ASSERT_TRUE(db) << error;
    auto type = db->insertCategory("分类");
    ASSERT_TRUE(type);
    auto book = db->insertBook(*type, "书名", "作者", "http://127.0.0.1/b/");
    ASSERT_TRUE(book);
    bookId = *book;
  }

  library::Id addChapter(std::int64_t paix, const std::string& text, bool shown = true) {
    library::NewChapter c;
    c.bookId = bookId;
    c.zhangjieName = "第" + std::to_string(paix) + "章";
    c.paix = paix;
    auto id = db->insertChapter(c);
    EXPECT_TRUE(id) << db->lastError();
    if (!text.empty()) {
      EXPECT_FALSE(library::writeChapterText(paths, bookId, *id, text));
    }
    if (!shown) {
      EXPECT_TRUE(db->hideChapter(bookId, *id));
    }
    return id.value_or(0);
  }

  std::string name(library::Id zhangjieId) { return db->chapter(bookId, zhangjieId).value()->zhangjieName; }

  tml::test::TempProgramFolder folder;
  fs::AppPaths paths{folder.path()};
  std::unique_ptr<library::LibraryDb> db;
  settings::SettingsTable settings{folder / "config/set.ini", {}};
  library::Id bookId = 0;
};

}  // namespace tml::speech::test
