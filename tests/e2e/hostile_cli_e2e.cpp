// tomeloft-cli against a website that means harm or fails, and against program
// folders it cannot use: every failure exits non-zero with its reason, and
// nothing from a page reaches the terminal as a control sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "fs/app_paths.h"
#include "fs/atomic_file.h"
#include "library/book_files.h"
#include "library/library_db.h"
#include "rules/rule_pack.h"
#include "rules/site_rule.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "text/codec.h"

namespace stdfs = std::filesystem;

namespace {

using tml::e2e::rows;
using tml::text::utf8ToGbk;

std::string has(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos ? "" : "missing \"" + needle + "\" in:\n" + haystack;
}

// The bytes a terminal could take for a command: any control character but a
// tab, a line feed or the CR of a CR LF, and anything that is not UTF-8.
std::string terminalSafe(const std::string& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    const bool crlf = c == '\r' && i + 1 < out.size() && out[i + 1] == '\n';
    if ((c < 0x20 && c != '\t' && c != '\n' && !crlf) || c == 0x7f)
      return "control byte " + std::to_string(c) + " at " + std::to_string(i) + " in:\n" + out;
  }
  if (!tml::text::isCleanUtf8(out)) return "not clean UTF-8:\n" + out;
  return "";
}

// A program folder with one book whose website is served in-process with a
// rule for it in the folder's rule pack.
class HostileSite {
 public:
  HostileSite() {
    EXPECT_EQ(std::system((std::string(TML_LAYOUT) + " " + TML_SKELETON + " " + home()).c_str()), 0);
    const std::string toc = server.url("/b/index.html");
    const std::vector<std::string> fields = {"hostile",
                                             "{{1}}<ul>{{t}}</ul>",
                                             "<a href='(\\d+)\\.html'>([^<]*)</a>",
                                             "$2",
                                             "[webpath]$1.html",
                                             "",
                                             "",
                                             "{{3}}</?div[^>]*>{{t}}",
                                             "",
                                             "",
                                             ""};
    std::string rule = "<dw><wk>" + tml::rules::geturlkey(toc) + "</wk>";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::string n = std::to_string(i);
      rule += "<s" + n + ">" + fields[i] + "</s" + n + ">";
    }
    EXPECT_FALSE(
        tml::fs::writeFileAtomic(paths.rulePackFile(), tml::rules::buildPack({"", rule + "</dw>\r\n"})));
    for (int n = 1; n <= 4; ++n) page(n, utf8ToGbk("<div>第" + std::to_string(n) + "章的正文</div>"));
  }

  // The table of contents lists these chapter names for 1.html, 2.html, ...
  void toc(const std::vector<std::string>& names) {
    std::string html = "<ul>";
    for (std::size_t i = 0; i < names.size(); ++i)
      html += "<a href='" + std::to_string(i + 1) + ".html'>" + utf8ToGbk(names[i]) + "</a>";
    server.getBody("/b/index.html", html + "</ul>");
  }
  void page(int n, const std::string& gbk) { server.getBody("/b/" + std::to_string(n) + ".html", gbk); }

  std::string home() const { return m_home.path().string(); }
  tml::e2e::CliRun cli(std::vector<std::string> args, bool unprivileged = false) {
    args.insert(args.begin() + 2, {"--home", home()});
    return tml::e2e::runCli(std::move(args), m_home.path() / "cli.err", unprivileged);
  }
  // Adds the book; returns its id.
  std::string add(const std::string& name = "逍遥神帝") {
    auto added = cli({"book", "add", "--name", name, "--author", "某人", "--url", server.url("/b/index.html"),
                      "--category", "玄幻"});
    EXPECT_EQ(added.exitCode, 0) << added.err;
    return added.out.substr(0, added.out.find('\n'));
  }

  tml::test::HttpServer server;
  tml::test::TempDir m_home;
  tml::fs::AppPaths paths{m_home.path()};
};

const std::vector<std::string> kPlainNames = {"第1章", "第2章", "第3章", "第4章"};

}  // namespace

TEST(HostileCli, NamesAndTextFromPagesNeverReachTheTerminalRaw) {
  HostileSite site;
  site.toc({"第1章\x1b]0;pwned\x07标题", "第2章\x1b[2J清屏", "第3章\t制表", std::string("第4\0章", 8)});
  site.page(1, utf8ToGbk("<div>正文\x1b[31m红") + "\xff\xff" + utf8ToGbk("字</div>"));
  const std::string id = site.add("坏\n名\x1b[2J");

  const auto update = site.cli({"book", "update", id});
  EXPECT_EQ(update.exitCode, 0) << update.err;
  EXPECT_EQ(terminalSafe(update.out), "");
  EXPECT_EQ(terminalSafe(update.err), "");

  const auto list = site.cli({"book", "list"});
  EXPECT_EQ(terminalSafe(list.out), "");
  ASSERT_EQ(rows(list.out).size(), 1u) << list.out;
  ASSERT_EQ(rows(list.out)[0].size(), 6u) << list.out;
  EXPECT_EQ(rows(list.out)[0][2], "坏\\n名\\x1b[2J");

  const auto chapters = site.cli({"book", "chapters", id});
  EXPECT_EQ(terminalSafe(chapters.out), "");
  const auto table = rows(chapters.out);
  ASSERT_EQ(table.size(), 4u) << chapters.out;
  const char* shown[] = {"第1章\\x1b]0;pwned\\x07标题", "第2章\\x1b[2J清屏", "第3章\\t制表", "第4\\x00章"};
  for (std::size_t i = 0; i < table.size(); ++i) {
    ASSERT_EQ(table[i].size(), 7u) << chapters.out;
    EXPECT_EQ(table[i][2], shown[i]);
  }

  const auto text = site.cli({"book", "text", id, table[0][0]});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(terminalSafe(text.out), "");
  EXPECT_EQ(has(text.out, "正文\\x1b[31m红\xEF\xBF\xBD\xEF\xBF\xBD字\r\n"), "");

  // The user's own input quoted back in a failure line is made safe too.
  const auto bad = site.cli({"book", "text", id, "\x1b[2J"});
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_EQ(terminalSafe(bad.err), "");
}

TEST(HostileCli, UpdateExitsNonZeroWithTheReasonUnlessRulesLeftChaptersEmpty) {
  struct Case {
    const char* what;
    std::function<void(HostileSite&, const std::string& bookId)> spoil;
    int exitCode;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"a page the rules cut to nothing",
       [](HostileSite& s, const std::string&) { s.page(4, "<div></div>"); },
       0,
       {"1 章: 按规则处理后没有正文", "/b/4.html"}},
      {"a server error on one chapter",
       [](HostileSite& s, const std::string&) {
         s.server.get("/b/3.html", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
       },
       1,
       {"1 章: 网页取不到", "/b/3.html", "HTTP error"}},
      {"a proxy port that is no port",
       [](HostileSite& s, const std::string&) {
         ASSERT_FALSE(
             tml::fs::writeFileAtomic(s.paths.settingsFile(),
                                      "[proxyset]\r\nuseproxy=1\r\nproxytype=1\r\nproxyserver=127.0.0.1\r\n"
                                      "proxyport=70000\r\n"));
       },
       1,
       {"目录: 网页取不到", "/b/index.html", "proxy port"}},
      {"chapter files that cannot be written",
       [](HostileSite& s, const std::string& bookId) {
         // Where the book's folder belongs there is a file, so no chapter can be
         // stored, as on a full disk; root cannot get round it.
         ASSERT_FALSE(tml::fs::writeFileAtomic(tml::library::bookFolder(s.paths, std::stoll(bookId)), "x"));
       },
       1,
       {"4 章: 保存章节失败"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostileSite site;
    site.toc(kPlainNames);
    const std::string id = site.add();
    c.spoil(site, id);
    const auto update = site.cli({"book", "update", id});
    EXPECT_EQ(update.exitCode, c.exitCode) << update.err;
    for (const auto& s : c.said) EXPECT_EQ(has(update.err, s), "");
    EXPECT_EQ(rows(update.out).size(), 1u) << update.out;  // the book's line comes all the same
  }
}

TEST(HostileCli, LibraryThatCannotBeOpenedIsNamedWithItsReason) {
  struct Case {
    const char* what;
    std::function<void(const stdfs::path& library)> spoil;
    std::string said;
  };
  const Case cases[] = {
      {"missing", [](const stdfs::path& f) { stdfs::remove(f); }, "书库文件不存在"},
      {"a folder",
       [](const stdfs::path& f) {
         stdfs::remove(f);
         stdfs::create_directory(f);
       },
       "书库文件是一个文件夹"},
      {"not a database",
       [](const stdfs::path& f) { ASSERT_FALSE(tml::fs::writeFileAtomic(f, std::string(4096, 'x'))); },
       "file is not a database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostileSite site;
    c.spoil(site.paths.libraryFile());
    for (const char* command : {"list", "update"}) {
      std::vector<std::string> args = {"book", command};
      if (std::string(command) == "update") args.push_back("--all");
      const auto run = site.cli(args);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(has(run.err, c.said), "");
      EXPECT_EQ(has(run.err, site.paths.libraryFile().string()), "");
      EXPECT_EQ(run.err.find("tomeloft-layout"), std::string::npos) << run.err;
    }
  }
}

TEST(HostileCli, ReadingCommandsWorkInAFolderTheUserMayOnlyRead) {
  HostileSite site;
  site.toc(kPlainNames);
  const std::string id = site.add();
  ASSERT_EQ(site.cli({"book", "update", id}).exitCode, 0);
  const std::string chapters = site.cli({"book", "chapters", id}).out;
  const std::string firstChapter = rows(chapters)[0][0];
  const std::string text = site.cli({"book", "text", id, firstChapter}).out;
  ASSERT_NE(text, "");

  auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& e : stdfs::recursive_directory_iterator(site.m_home.path())) names.push_back(e.path());
    std::sort(names.begin(), names.end());
    return names;
  };
  // Nothing in the folder may be written. The tests run as root, who may
  // write anyway, so the commands run as nobody, for whom the permissions hold.
  auto setWritable = [&](bool writable) {
    for (const auto& e : stdfs::recursive_directory_iterator(site.m_home.path())) {
      if (e.path().filename() == "cli.err") continue;
      const auto perms = e.is_directory() ? stdfs::perms(0755) : stdfs::perms(0644);
      stdfs::permissions(e.path(), writable ? perms : perms & ~stdfs::perms::owner_write);
    }
    stdfs::permissions(site.m_home.path(), writable ? stdfs::perms(0755) : stdfs::perms(0555));
  };
  // The library as a writer leaves it (no journal files), and as readers
  // leave it (an empty journal and its index, which readers cannot remove).
  for (const bool journalFiles : {false, true}) {
    SCOPED_TRACE(journalFiles ? "journal files left" : "no journal files");
    if (journalFiles) {
      ASSERT_EQ(site.cli({"book", "chapters", id}).exitCode, 0);
    } else {
      ASSERT_TRUE(tml::library::LibraryDb::open(site.paths.libraryFile()));  // the last to close cleans up
    }
    ASSERT_EQ(stdfs::exists(site.paths.libraryFile().string() + "-wal"), journalFiles);
    setWritable(false);
    const auto before = listing();

    const auto list = site.cli({"book", "list"}, true);
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(rows(list.out).size(), 1u);
    const auto listed = site.cli({"book", "chapters", id}, true);
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, chapters);
    const auto read = site.cli({"book", "text", id, firstChapter}, true);
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, text);
    const auto categories = site.cli({"category", "list"}, true);
    EXPECT_EQ(categories.exitCode, 0) << categories.err;
    // Commands that read the library and write elsewhere.
    tml::test::TempDir out;
    stdfs::permissions(out.path(), stdfs::perms::all);
    const auto exported = site.cli({"book", "export", id, (out.path() / "书.txt").string()}, true);
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    const auto spoken =
        site.cli({"speak", id, firstChapter, "--wav", (out.path() / "章.wav").string()}, true);
    EXPECT_EQ(spoken.exitCode, 0) << spoken.err;

    const auto update = site.cli({"book", "update", id}, true);
    EXPECT_EQ(update.exitCode, 1);
    EXPECT_EQ(has(update.err, "只读"), "");
    EXPECT_EQ(listing(), before);
    setWritable(true);
  }
}

TEST(HostileCli, HomeIsOneOptionBeforeOrAfterTheCommandWords) {
  HostileSite site;
  site.add();
  site.m_home.write("prog.txt", "{{2}}a{{t}}b\r\n");
  site.m_home.write("in.txt", "aXa");
  const std::string home = site.home();
  const std::string prog = (site.m_home.path() / "prog.txt").string();
  const std::string in = (site.m_home.path() / "in.txt").string();
  const std::string err = (site.m_home.path() / "cli.err").string();

  const std::vector<std::vector<std::string>> lists = {
      {"--home", home, "book", "list"},
      {"book", "--home", home, "list"},
      {"book", "list", "--home", home},
  };
  const std::string listed = tml::e2e::runCli(lists.back(), err).out;
  ASSERT_EQ(rows(listed).size(), 1u);
  for (const auto& args : lists) {
    const auto r = tml::e2e::runCli(args, err);
    EXPECT_EQ(r.exitCode, 0) << args[0] << " " << args[1] << ": " << r.err;
    EXPECT_EQ(r.out, listed) << args[0] << " " << args[1];
  }
  for (const auto& args : std::vector<std::vector<std::string>>{{"--home", home, "rule", "run", prog, in},
                                                                {"rule", "run", prog, in, "--home", home}}) {
    const auto r = tml::e2e::runCli(args, err);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "bXb");
  }
  // Every command reads the same option: a folder that is not there fails alike.
  const std::string missing = home + "/missing";
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"rule", "run", prog, in, "--home", missing},
                                             {"--home", missing, "book", "list"},
                                             {"book", "export", "1", home + "/x.txt", "--home", missing}}) {
    const auto r = tml::e2e::runCli(args, err);
    EXPECT_EQ(r.exitCode, 2) << args[0];
    EXPECT_NE(r.err.find("程序文件夹不存在"), std::string::npos) << r.err;
  }
  // An empty folder (an unset variable in a script) is no folder, not the
  // default one.
  for (const auto& args : std::vector<std::vector<std::string>>{{"--home", "", "book", "list"},
                                                                {"book", "list", "--home", ""}}) {
    const auto r = tml::e2e::runCli(args, err);
    EXPECT_NE(r.exitCode, 0) << args[0];
    EXPECT_NE(r.err.find("程序文件夹不能为空"), std::string::npos) << r.err;
  }
  // A rule that gives up is a failure, not its half-done result.
  site.m_home.write("grow.txt", "{{2}}a{{t}}" + std::string(100, 'x') + "\r\n");
  site.m_home.write("many.txt", std::string(200000, 'a'));
  const auto grown = tml::e2e::runCli({"rule", "run", (site.m_home.path() / "grow.txt").string(),
                                       (site.m_home.path() / "many.txt").string(), "--home", home},
                                      err);
  EXPECT_EQ(grown.exitCode, 1);
  EXPECT_NE(grown.err.find("规则处理超出限制"), std::string::npos) << grown.err;
}
