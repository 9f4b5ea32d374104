#include <gtest/gtest.h>

#include <atomic>

#include "account/account.h"
#include "account/net_shelf.h"
#include "account/net_shelf_list.h"
#include "account/portal_feed.h"
#include "account/user_list.h"
#include "dev_server.h"
#include "library/library_db.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "text/codec.h"

namespace tml::account {
namespace {

TEST(UserList, RememberAndForget) {
  EXPECT_EQ(rememberUser("", "alice"), "alice");
  EXPECT_EQ(rememberUser("alice", "bob"), "bob,alice");
  EXPECT_EQ(rememberUser("bob,alice", "alice"), "bob,alice");
  // A name that begins another entry is a different entry.
  EXPECT_EQ(forgetUser("ab,abc,xab", "ab"), "abc,xab");
  EXPECT_EQ(forgetUser("abc", "ab"), "abc");
  EXPECT_EQ(forgetUser("ab", "ab"), "");
  EXPECT_EQ(forgetUser("ab,ab,c", "ab"), "c");
  EXPECT_EQ(getuserlist("a,,b,"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(getuserlist("").empty());
}

TEST(ServiceForm, BlanksAndChineseAreEscapedFromGbk) {
  EXPECT_EQ(serviceFormBody({{"username", "a b"}, {"password", "密 码"}}),
            "username=a+b&password=%C3%DC+%C2%EB&");
  EXPECT_EQ(serviceFormBody({{"username", "x"}}), "username=x");
  // A line break or "&" inside a value cannot become another field.
  EXPECT_EQ(serviceFormBody({{"a", "1\n&b=2"}, {"c", ""}}), "a=1%0A%26b%3D2&c=&");
}

TEST(ServiceReply, Markers) {
  EXPECT_EQ(classifyReply("x<ok>"), ReplyKind::ok);
  EXPECT_EQ(classifyReply("<loginfail><ok>"), ReplyKind::ok);
  EXPECT_EQ(classifyReply("<loginfail>"), ReplyKind::loginFail);
  EXPECT_EQ(classifyReply(""), ReplyKind::failed);
}

TEST(Login, TimeOutFailsCleanlyAndCanBeRepeated) {
  test::HttpServer server;
  std::atomic<int> calls{0};
  server.post("/tmlf_login.php", [&](const httplib::Request&, httplib::Response& res) {
    if (calls++ == 0) return server.stallUntilStopped();
    res.set_content("<ok>", "text/html");
  });
  ServiceEndpoint endpoint{server.url("/"), 300, nullptr, nullptr};
  EXPECT_EQ(requestLogin(endpoint, "a", "b"), LoginOutcome::noAnswer);
  EXPECT_EQ(requestLogin(endpoint, "a", "b"), LoginOutcome::accepted);
  EXPECT_EQ(requestLogin(endpoint, "a", ""), LoginOutcome::notTried);
}

TEST(Login, CancelFlagEndsTheRequest) {
  test::HttpServer server;
  server.post("/tmlf_login.php",
              [&](const httplib::Request&, httplib::Response&) { server.stallUntilStopped(); });
  std::atomic<bool> cancel{true};
  ServiceEndpoint endpoint{server.url("/"), 30000, nullptr, &cancel};
  EXPECT_EQ(requestLogin(endpoint, "a", "b"), LoginOutcome::noAnswer);
}

TEST(Portal, RankingsAndNotices) {
  EXPECT_TRUE(parseRankings("<html>nothing</html>").empty());
  const auto groups = parseRankings(text::utf8ToGbk(
      "<div class=\"webdiv\">榜一</div><div class=\"topdiv\"><a href=\"r.php?u=http://x\">新书</a>"
      "<a href=\"b\">B</a></div>\r\n<div class=\"webdiv\">二</div><div class=\"topdiv\"></div>"));
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].title, "榜一");
  ASSERT_EQ(groups[0].links.size(), 2u);
  EXPECT_EQ(groups[0].links[0].target, "r.php?u=http//x");
  EXPECT_EQ(groups[0].links[0].text, "新书");
  EXPECT_TRUE(groups[1].links.empty());
  EXPECT_EQ(rankingAddress("http://s/", &groups[0].links[1]), "http://s/tomeloft/b");
  EXPECT_EQ(rankingAddress("http://s/", nullptr), "http://s/tomeloft/tmlf_bookweb.php");

  NoticeBoard board;
  EXPECT_EQ(board.next().nextIntervalMs, NoticeBoard::kRetryMs);
  board.setNotices(
      parseNotices("<adv><advtxt>A</advtxt><advurl>http://a</advurl></adv>"
                   "<adv><advtxt>B</advtxt><advurl></advurl></adv>"
                   "<adv><advtxt>C</advtxt><advurl>http://c</advurl></adv>"));
  std::string shown;
  for (int i = 0; i < 4; ++i) {
    const auto tick = board.next();
    ASSERT_TRUE(tick.shown);
    EXPECT_EQ(tick.nextIntervalMs, NoticeBoard::kRotateMs);
    shown += tick.shown->text + board.currentUrl() + ";";
  }
  EXPECT_EQ(shown, "Ahttp://a;B;Chttp://c;Ahttp://a;");
}

TEST(SearchSet, Block) {
  EXPECT_EQ(parseSearchSet("<ok>"), std::string());
  EXPECT_EQ(parseSearchSet("<ok><searchset>a,1\r\nb,0\r\n</searchset>"), std::string("a,1\r\nb,0\r\n"));
  EXPECT_FALSE(parseSearchSet("<searchset>a</searchset>"));
}

NetBook book(std::string name, std::string author = "作者") {
  return {std::move(name), std::move(author), "分类", "http://127.0.0.1/x"};
}

TEST(NetShelfList, FindWrapsAndSortToggles) {
  NetShelfList list;
  list.reset({book("甲", "x"), book("乙", "y"), book("丙", "x")});
  list.select(2);
  EXPECT_TRUE(list.find("x"));
  EXPECT_EQ(list.selected(), 0u);
  EXPECT_TRUE(list.find("x"));
  EXPECT_EQ(list.selected(), 2u);
  EXPECT_FALSE(list.find("none"));
  EXPECT_EQ(list.selected(), 2u);

  SortToggle toggle;
  list.reset({book("b"), book("A"), book("c")});
  list.sortBy(NetShelfList::bookName, toggle);
  EXPECT_EQ(list.rows()[0].book.bookName, "c");
  EXPECT_EQ(list.rows()[2].book.bookName, "A");
  list.sortBy(NetShelfList::bookName, toggle);
  EXPECT_EQ(list.rows()[0].book.bookName, "A");

  list.setTicked(0, true);
  list.select(0);
  EXPECT_TRUE(list.move(0, 2));  // "A" goes just before "c"
  EXPECT_EQ(list.rows()[1].book.bookName, "A");
  EXPECT_TRUE(list.rows()[1].ticked);
  EXPECT_EQ(list.selected(), 1u);
  EXPECT_FALSE(list.move(1, 1));
  EXPECT_FALSE(list.move(1, 7));
  list.removeTicked();
  EXPECT_EQ(list.books().size(), 2u);
}

class AccountService : public ::testing::Test {
 protected:
  void SetUp() override {
    devserver::DevServerOptions options;
    options.root = m_dir.path();
    options.port = 0;
    options.users = {{"读者 甲", "密 码 一"}};
    ASSERT_TRUE(m_server.start(options, nullptr));
    m_endpoint.baseUrl = m_server.serviceUrl();
    m_account.login("读者 甲", "密 码 一");
  }
  test::TempDir m_dir;
  devserver::DevServer m_server;
  ServiceEndpoint m_endpoint;
  Account m_account;
};

TEST_F(AccountService, LoginWithBlanksAndChineseAndWrongPassword) {
  EXPECT_EQ(requestLogin(m_endpoint, "读者 甲", "密 码 一"), LoginOutcome::accepted);
  EXPECT_EQ(requestLogin(m_endpoint, "读者 甲", "密码一"), LoginOutcome::refused);
  Account wrong;
  wrong.login("读者 甲", "x");
  EXPECT_EQ(clearStack(m_endpoint, wrong), ReplyKind::loginFail);
}

TEST_F(AccountService, UploadSaveAndClearTheShelf) {
  const std::vector<NetBook> books{book("一 & 二"), book("三")};
  EXPECT_EQ(uploadBooks(m_endpoint, m_account, books), ReplyKind::ok);
  EXPECT_EQ(uploadBooks(m_endpoint, m_account, books), ReplyKind::ok);
  EXPECT_EQ(fetchStack(m_endpoint, m_account.name()), books);
  EXPECT_EQ(saveStack(m_endpoint, m_account, {}), ReplyKind::ok);
  EXPECT_EQ(fetchStack(m_endpoint, m_account.name()), std::vector<NetBook>{});
  EXPECT_EQ(uploadBooks(m_endpoint, m_account, books), ReplyKind::ok);
  EXPECT_EQ(clearStack(m_endpoint, m_account), ReplyKind::ok);
  EXPECT_EQ(fetchStack(m_endpoint, m_account.name()), std::vector<NetBook>{});
  EXPECT_FALSE(fetchStack(m_endpoint, "nobody"));

  EXPECT_EQ(uploadSearchSet(m_endpoint, credentialFields(m_account), "k1,1\r\nk2,0\r\n"), ReplyKind::ok);
  EXPECT_EQ(downloadSearchSet(m_endpoint, m_account.name()), std::string("k1,1\r\nk2,0\r\n"));
}

TEST_F(AccountService, RankingsAndNoticesOfTheDevServer) {
  EXPECT_FALSE(drawtoptree(m_endpoint).empty());
  NoticeBoard board;
  EXPECT_TRUE(txtadv(board, m_endpoint).shown);
}

TEST(ServiceForm, EmptySaveSendsOnlyTheLoginAndCount) {
  test::HttpServer server;
  server.post("/tmlf_bookstacksave.php",
              [](const httplib::Request&, httplib::Response& res) { res.set_content("<ok>", "text/html"); });
  Account account;
  account.login("u", "p");
  EXPECT_EQ(saveStack({server.url("/"), 30000, nullptr, nullptr}, account, {}), ReplyKind::ok);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].body, "username=u&password=p&upcount=0&");
}

TEST(Upbook, OnlyBooks) {
  EXPECT_FALSE(isUploadable({ShelfNode::Kind::category, 1}));
  EXPECT_FALSE(isUploadable({}));
  EXPECT_TRUE(isUploadable({ShelfNode::Kind::book, 1}));
}

}  // namespace
}  // namespace tml::account

namespace tml::account {
namespace {

// downstack: a book already in the library is skipped without a message, a
// category the shelf lacks is not made, and the local shelf reads back in
// tree order with the plain names.
TEST(Downstack, SkipsDuplicatesAndUnknownCategories) {
  test::TempDir dir;
  ASSERT_TRUE(library::createLibraryFile(dir / "book.dat"));
  auto db = library::LibraryDb::open(dir / "book.dat");
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->insertCategory("分类"));
  const std::vector<NetBook> books{book("一"), book("二"), {"三", "某", "没有的分类", "http://127.0.0.1/y"}};
  const auto first = addNetBooks(*db, books);
  EXPECT_EQ(first.added, 2);
  EXPECT_EQ(first.noCategory, 1);
  const auto second = addNetBooks(*db, books);
  EXPECT_EQ(second.added, 0);
  EXPECT_EQ(second.skipped, 2);
  EXPECT_EQ(localShelf(*db), (std::vector<NetBook>{book("一"), book("二")}));
  EXPECT_EQ(netBookOf(*db, first.newBooks[1]), book("二"));
}

}  // namespace
}  // namespace tml::account
