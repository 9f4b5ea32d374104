#include <gtest/gtest.h>

#include "core/library/library_fixture.h"
#include "editing/ebook_txt.h"
#include "editing/text_convert.h"
#include "text/codec.h"

using namespace tml::editing;
using tml::library::Id;
using tml::text::gbkToUtf8;
using tml::text::utf8ToGbk;

namespace {

class EbookTest : public tml::library::test::LibraryTest {
 protected:
  Id chapter(Id book, std::int64_t paix, const std::string& name, const std::string& volume) {
    tml::library::NewChapter c;
    c.bookId = book, c.zhangjieName = name, c.fenjuanName = volume, c.paix = paix;
    return db->insertChapter(c).value();
  }
  void text(Id book, Id zid, std::string_view gbk) {
    folder.write("book/" + std::to_string(book) + "/" + std::to_string(zid) + ".txt", gbk);
  }
  std::string exported(Id book) {
    const auto target = folder / "out.txt";
    EXPECT_EQ(makeebook(*db, paths, book, target), ExportOutcome::Written);
    return folder.read("out.txt");
  }
};

}  // namespace

TEST_F(EbookTest, WritesHeadingsTextsAndBlankLinesInReadingOrder) {
  const Id book = addBook(1);
  const Id second = chapter(book, 2, "第二章", "");
  const Id first = chapter(book, 1, "第一章", "卷一");
  const Id hidden = chapter(book, 3, "公告", "");
  text(book, first, utf8ToGbk("L1\nL2"));  // a lone LF and no final line end, as an old file may have
  text(book, hidden, "x");
  ASSERT_TRUE(db->hideChapter(book, hidden));
  (void)second;  // no text file: heading and four line ends
  EXPECT_EQ(gbkToUtf8(exported(book)),
            "卷一 第一章\r\n\r\nL1\r\nL2\r\n\r\n\r\n"
            " 第二章\r\n\r\n\r\n\r\n");
}

TEST_F(EbookTest, ABookWithoutShownChaptersGivesAnEmptyFile) {
  const Id book = addBook(1);
  folder.write("out.txt", "old");
  EXPECT_EQ(exported(book), "");
}

TEST_F(EbookTest, ReportsProgressPerChapter) {
  const Id book = addBook(1);
  for (int i = 1; i <= 3; ++i) chapter(book, i, "章" + std::to_string(i), "");
  std::vector<std::size_t> seen;
  ASSERT_TRUE(buildEbookTxt(*db, paths, book, [&](std::size_t done, std::size_t total) {
    EXPECT_EQ(total, 3u);
    seen.push_back(done);
  }));
  EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 3}));
}

TEST(EbookName, AppendsTxtUnlessPresentInAnyCase) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"书.TXT", "书.TXT"}, {"书", "书.txt"}, {"书.Txt", "书.Txt"}, {"书.text", "书.text.txt"}, {"", ".txt"}};
  for (const auto& c : cases) EXPECT_EQ(ebookFileName(c.in), c.out) << c.in;
  EXPECT_EQ(proposedEbookName("长夜"), "长夜.txt");
  EXPECT_EQ(proposedEbookName("重生/都市/"), "重生／都市／.txt");
}

TEST(Conversion, RoundTripsOneToOneCharactersAndKeepsTheRest) {
  const std::string simplified = utf8ToGbk("汉语书籍，马与鸟。ABC 123");
  const std::string traditional = GBChs2Cht(simplified);
  EXPECT_EQ(gbkToUtf8(traditional), "漢語書籍，馬與鳥。ABC 123");
  EXPECT_EQ(GBCht2Chs(traditional), simplified);
  // Bytes that are not GBK characters come through both ways untouched.
  const std::string stray = std::string("\x81", 1) + utf8ToGbk("国") + "\xFF";
  EXPECT_EQ(GBCht2Chs(GBChs2Cht(stray)), stray);
  EXPECT_EQ(GBChs2Cht(""), "");
  // NUL bytes (a UTF-16 file imported as GBK) neither end the text nor go.
  const std::string nul(1, '\0');
  EXPECT_EQ(GBChs2Cht(nul + nul + utf8ToGbk("马") + nul + utf8ToGbk("鸟") + nul),
            nul + nul + utf8ToGbk("馬") + nul + utf8ToGbk("鳥") + nul);
}

TEST(Conversion, CharacterReferencesBecomeCharacters) {
  EXPECT_EQ(gbkToUtf8(convertText(Bianma::FromCharRefs, "&#20320;&#22909;")), "你好");
}

TEST_F(EbookTest, BianmaRewritesSelectedFilesAndSkipsMissingOnes) {
  const Id book = addBook(1);
  const Id a = chapter(book, 1, "一", ""), b = chapter(book, 2, "二", ""), c = chapter(book, 3, "三", "");
  text(book, a, utf8ToGbk("书\n"));
  text(book, c, utf8ToGbk("马"));
  EXPECT_EQ(bianma(Bianma::ToTraditional, paths, book, {a, b}), 1u);
  EXPECT_EQ(gbkToUtf8(folder.read("book/" + std::to_string(book) + "/" + std::to_string(a) + ".txt")),
            "書\r\n");
  EXPECT_FALSE(
      std::filesystem::exists(folder / ("book/" + std::to_string(book) + "/" + std::to_string(b) + ".txt")));
  EXPECT_EQ(gbkToUtf8(folder.read("book/" + std::to_string(book) + "/" + std::to_string(c) + ".txt")), "马");
  EXPECT_EQ(bianma(Bianma::ToSimplified, paths, book, {a}), 1u);
  EXPECT_EQ(gbkToUtf8(folder.read("book/" + std::to_string(book) + "/" + std::to_string(a) + ".txt")),
            "书\r\n");
}
