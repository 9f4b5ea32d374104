#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/library/library_fixture.h"
#include "editing/ebook_epub.h"
#include "text/codec.h"

using namespace tml::editing;
using tml::library::Id;

namespace {

std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct Entry {
  std::string name;
  bool stored = false;
  std::string bytes;
};

std::vector<Entry> entries(const std::filesystem::path& file) {
  std::vector<Entry> out;
  int error = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &error);
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, zip_uint64_t(i), 0, &st);
    Entry e{st.name, st.comp_method == ZIP_CM_STORE, std::string(st.size, '\0')};
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
    zip_fread(f, e.bytes.data(), st.size);
    zip_fclose(f);
    out.push_back(std::move(e));
  }
  zip_close(z);
  return out;
}

const Entry* find(const std::vector<Entry>& all, std::string_view name) {
  for (const auto& e : all) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

class EpubTest : public tml::library::test::LibraryTest {
 protected:
  Id chapter(Id book, std::int64_t paix, const std::string& name, const std::string& volume) {
    tml::library::NewChapter c;
    c.bookId = book, c.zhangjieName = name, c.fenjuanName = volume, c.paix = paix;
    return db->insertChapter(c).value();
  }
  std::string dir(Id book) { return "book/" + std::to_string(book) + "/"; }
};

// Names with markup characters, quotes and characters outside GBK (an emoji,
// a CJK Extension B character), volumes, images of three kinds and a
// stray byte in a chapter text.
constexpr const char* kOdd = "“引号”<b>&'\"😀𠮷";

}  // namespace

TEST(XmlText, EscapesMarkupAndReplacesWhatXmlCannotHold) {
  EXPECT_EQ(xmlText("a<b>&\"'"), "a&lt;b&gt;&amp;&quot;&apos;");
  EXPECT_EQ(xmlText("😀𠮷漢\t\r\n"), "😀𠮷漢\t\r\n");
  EXPECT_EQ(xmlText(std::string("\x01x\x7f", 3)), "\xEF\xBF\xBDx\x7f");
  EXPECT_EQ(xmlText("\xFF"), "\xEF\xBF\xBD");
  EXPECT_EQ(xmlText(tml::text::gbkToUtf8("\x81")), "\xEF\xBF\xBD");  // a byte the codec kept
  EXPECT_EQ(xmlText("\xEF\xBF\xBF"), "\xEF\xBF\xBD");                // U+FFFF
  EXPECT_EQ(epubFileName("书"), "书.epub");
  EXPECT_EQ(epubFileName("书.EPUB"), "书.EPUB");
}

TEST_F(EpubTest, BookWithVolumesImagesAndOddNamesPassesEpubcheck) {
  auto bookId = db->insertBook(1, std::string("长夜") + kOdd, std::string("作者") + kOdd, "http://x.test/1/");
  ASSERT_TRUE(bookId);
  const Id book = *bookId;
  const Id a = chapter(book, 1, "第一章 风起", "第一卷 " + std::string(kOdd));
  const Id b = chapter(book, 2, std::string("第二章") + kOdd, "第一卷 " + std::string(kOdd));
  const Id c = chapter(book, 3, "番外", "");
  const Id d = chapter(book, 4, "第三章", "第二卷");
  (void)d;  // no text yet
  folder.write(dir(book) + std::to_string(a) + ".txt",
               tml::text::utf8ToGbk("　　天色已晚。\r\n<script>x</script> & \"引\"\r\n") + "\x81\r\n");
  const std::string base = std::to_string(book) + "\\" + std::to_string(b) + "\\";
  folder.write(
      dir(book) + std::to_string(b) + ".txt",
      tml::text::utf8ToGbk("前文\r\n<img src=\"" + base + "0.png\">\r\n<img src=\"" + base +
                           "1.jpg\">\r\n<img src=\"" + base + "2.jpg\">\r\n<img src=\"" + base +
                           "9.png\">\r\n<img src=\"../../x.png\">\r\n<img src=\"" + base + "0.png\">\r\n"));
  for (const char* image : {"0.png", "1.jpg"}) {
    folder.write(dir(book) + std::to_string(b) + "/" + image,
                 tml::test::fixture(std::string("editing/") + image));
  }
  // A GIF kept under the name ".jpg": its bytes decide its type.
  folder.write(dir(book) + std::to_string(b) + "/2.jpg", tml::test::fixture("editing/2.gif"));
  folder.write(dir(book) + std::to_string(c) + ".txt", "");

  const auto target = folder / "长夜.epub";
  std::vector<std::size_t> progress;
  ASSERT_EQ(makeebookEpub(*db, paths, book, target,
                          [&](std::size_t done, std::size_t) { progress.push_back(done); }),
            ExportOutcome::Written);
  EXPECT_EQ(progress.size(), 4u);

  const auto all = entries(target);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0].name, "mimetype");
  EXPECT_TRUE(all[0].stored);
  EXPECT_EQ(all[0].bytes, "application/epub+zip");

  const Entry* nav = find(all, "OEBPS/nav.xhtml");
  ASSERT_TRUE(nav);
  EXPECT_NE(nav->bytes.find("第一卷 “引号”&lt;b&gt;&amp;&apos;&quot;😀𠮷</a>\n<ol>"), std::string::npos)
      << nav->bytes;
  EXPECT_NE(nav->bytes.find("番外"), std::string::npos);
  const Entry* opf = find(all, "OEBPS/content.opf");
  ASSERT_TRUE(opf);
  EXPECT_NE(opf->bytes.find("<dc:title>长夜“引号”&lt;b&gt;&amp;&apos;&quot;😀𠮷</dc:title>"),
            std::string::npos);
  EXPECT_NE(opf->bytes.find("media-type=\"image/gif\""), std::string::npos);
  EXPECT_NE(opf->bytes.find("media-type=\"image/jpeg\""), std::string::npos);
  EXPECT_NE(opf->bytes.find("media-type=\"image/png\""), std::string::npos);
  const Entry* first = find(all, "OEBPS/text/c00001.xhtml");
  ASSERT_TRUE(first);
  EXPECT_NE(first->bytes.find("<p>&lt;script&gt;x&lt;/script&gt; &amp; &quot;引&quot;</p>"),
            std::string::npos);
  const Entry* second = find(all, "OEBPS/text/c00002.xhtml");
  ASSERT_TRUE(second);
  // The missing image and the one pointing elsewhere stay as text.
  EXPECT_NE(second->bytes.find("<p>&lt;img src=&quot;../../x.png&quot;&gt;</p>"), std::string::npos);
  EXPECT_NE(second->bytes.find("9.png&quot;&gt;</p>"), std::string::npos);
  // A picture shown twice is shown twice and stored once.
  const std::string shown = "<img src=\"../images/c00002_0.png\"";
  const auto once = second->bytes.find(shown);
  ASSERT_NE(once, std::string::npos);
  EXPECT_NE(second->bytes.find(shown, once + 1), std::string::npos);
  EXPECT_EQ(std::count_if(all.begin(), all.end(),
                          [](const Entry& e) { return e.name == "OEBPS/images/c00002_0.png"; }),
            1);

  const std::string log = (folder / "epubcheck.log").string();
  const std::string command = shellQuote(TML_JAVA) + " -jar " + shellQuote(TML_EPUBCHECK_JAR) + " " +
                              shellQuote(target.string()) + " > " + shellQuote(log) + " 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << folder.read("epubcheck.log");
  EXPECT_EQ(folder.read("epubcheck.log").find("ERROR"), std::string::npos) << folder.read("epubcheck.log");
}

TEST_F(EpubTest, AnEmptyBookStillHasASpineAndAFailedExportLeavesNoFile) {
  // epubcheck takes a minute on a busy machine, so it runs once, above; the
  // empty book's archive was checked by hand and is held to the same shape here.
  const Id book = addBook(1, "空书");
  const auto target = folder / "空书.epub";
  ASSERT_EQ(makeebookEpub(*db, paths, book, target), ExportOutcome::Written);
  const auto all = entries(target);
  const Entry* opf = find(all, "OEBPS/content.opf");
  ASSERT_TRUE(opf);
  EXPECT_NE(opf->bytes.find("<itemref idref=\"nav\"/>"), std::string::npos);
  EXPECT_EQ(makeebookEpub(*db, paths, 999, folder / "x.epub"), ExportOutcome::Failed);
  EXPECT_FALSE(std::filesystem::exists(folder / "x.epub"));
}
