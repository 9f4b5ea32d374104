/*
 * Tests the pack update. parseSetReply takes a version and address from a reply, and setScriptUrl
 * builds the query. upset asks the script, downloads the offered pack and installs it. A
 * successful install replaces db/bookset.dat, records the version as setvid in memory and in
 * set.ini, reloads the site rules and sets searchlistdirty. Every failing case must leave all of
 * these untouched.
 */
#include "rules/rule_pack_update.h"

#include <gtest/gtest.h>

#include "rules/rule_pack.h"
#include "rules/site_rule.h"
#include "settings/ini_file.h"
#include "settings/settings_table.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace tml::rules {
namespace {

// Gives every field from s1 on an empty tag, so the record carries all kSiteRuleFields fields and
// can be found by key.
std::string siteRecord(std::string_view key, std::string_view s0) {
  std::string r = "<dw><wk>" + std::string(key) + "</wk><s0>" + std::string(s0) + "</s0>";
  for (int n = 1; n < kSiteRuleFields; ++n) r += "<s" + std::to_string(n) + "></s" + std::to_string(n) + ">";
  return r + "</dw>";
}

TEST(RulePackUpdate, ParseReplyAndScriptAddress) {
  // Text around the tags is ignored and the version is trimmed of blanks.
  auto offer = parseSetReply("x<si> 38 </si><st>http://s/p.dat</st>y");
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->version, "38");
  EXPECT_EQ(offer->url, "http://s/p.dat");
  EXPECT_FALSE(parseSetReply("<si>38</si>"));  // no <st>: nothing newer
  EXPECT_FALSE(parseSetReply("<st>http://s/p.dat</st>"));
  EXPECT_FALSE(parseSetReply(""));
  // Dots are dropped from the program version ("2.10" gives 210, "1.0" gives 10). The stv value is
  // percent-encoded, so & = space # become %26 %3D %20 %23.
  EXPECT_EQ(setScriptUrl("http://s/", "2.10", "37"), "http://s/tmlf_set.php?tmlfv=210&stv=37");
  EXPECT_EQ(setScriptUrl("http://s/", "1.00", "0"), "http://s/tmlf_set.php?tmlfv=100&stv=0");
  EXPECT_EQ(setScriptUrl("http://s/", "1.0", "3&x=1 #"),
            "http://s/tmlf_set.php?tmlfv=10&stv=3%26x%3D1%20%23");
}

// Each test starts from an old pack whose .p.q record has s0 "old". It also has set.ini with
// versionid 2.10 and setvid 37, a writable settings table read from it, and a store loaded from
// the old pack.
class Upset : public ::testing::Test {
 protected:
  void SetUp() override {
    m_oldPack = buildPack({"old search", siteRecord(".p.q", "old")});
    m_home.write("db/bookset.dat", m_oldPack);
    m_home.write("config/set.ini", "[mainset]\r\nversionid=2.10\r\nsetvid=37\r\n");
    m_settings = std::make_unique<settings::SettingsTable>(m_home / "config/set.ini", "");
    m_settings->getset();
    m_settings->setwritable(true);
    m_store.load(m_home / "db/bookset.dat");
  }

  UpsetResult run() {
    return upset(fs::AppPaths(m_home.path()), *m_settings, m_server.url("/svc/"), &m_store);
  }

  // Reads set.ini back from disk so a test sees what was written, not only the in-memory table.
  std::string storedSetvid() const {
    auto ini = settings::readIniFile(m_home / "config/set.ini");
    return ini.file.value("mainset", "setvid").value_or("");
  }

  // Checks all four places an install touches: pack bytes, in-memory setvid, stored setvid and the
  // loaded site rule.
  void expectUnchanged() {
    EXPECT_EQ(m_home.read("db/bookset.dat"), m_oldPack);
    EXPECT_EQ(m_settings->text(settings::setvid), "37");
    EXPECT_EQ(storedSetvid(), "37");
    EXPECT_EQ((*m_store.getdsbykey(".p.q"))[0], "old");
  }

  test::TempProgramFolder m_home;
  test::HttpServer m_server;
  std::string m_oldPack;
  std::unique_ptr<settings::SettingsTable> m_settings;
  SiteRuleStore m_store;
};

TEST_F(Upset, InstallsANewerPackAndRecordsItsVersion) {
  const std::string pack = buildPack({"new search", siteRecord(".p.q", "new")});
  m_server.getBody("/svc/tmlf_set.php", "<si>38</si><st>" + m_server.url("/packs/38.dat") + "</st>");
  m_server.getBody("/packs/38.dat", pack, "application/octet-stream");
  searchlistdirty = false;
  const UpsetResult r = run();
  EXPECT_EQ(r.status, UpsetStatus::installed) << r.detail;
  EXPECT_EQ(r.version, "38");
  // Built from versionid 2.10 and setvid 37 in the fixture's set.ini.
  EXPECT_EQ(m_server.requests().at(0).query, "tmlfv=210&stv=37");
  EXPECT_FALSE(m_server.requests().at(0).hasHeader("User-Agent"));
  EXPECT_EQ(m_home.read("db/bookset.dat"), pack);
  EXPECT_EQ(m_settings->text(settings::setvid), "38");
  EXPECT_EQ(storedSetvid(), "38");
  // The install must mark the search list for rebuilding.
  EXPECT_TRUE(searchlistdirty);
  EXPECT_EQ((*m_store.getdsbykey(".p.q"))[0], "new");
}

TEST_F(Upset, AnythingShortOfAWholePackChangesNothing) {
  const std::string good = buildPack({"new search", siteRecord(".p.q", "new")});
  struct Case {
    const char* what;
    std::string reply;     // of tmlf_set.php; empty: the script fails (404)
    std::string packBody;  // empty: the pack address fails (404)
    UpsetStatus status;
  };
  const std::string offer = "<si>38</si><st>" + m_server.url("/packs/38.dat") + "</st>";
  // A pack holding only block 0 is refused like a truncated or garbage one.
  const Case cases[] = {
      {"no newer pack", "<si>38</si>", good, UpsetStatus::upToDate},
      {"service fails", "", good, UpsetStatus::noAnswer},
      {"pack download fails", offer, "", UpsetStatus::downloadFailed},
      {"truncated pack", offer, good.substr(0, good.size() - 3), UpsetStatus::badPack},
      {"garbage", offer, "<html>502 Bad Gateway</html>", UpsetStatus::badPack},
      {"one block only", offer, buildPack({"search only"}), UpsetStatus::badPack},
  };
  // The routes are registered again for each case on the one server.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::HttpServer& s = m_server;
    if (c.reply.empty()) {
      s.get("/svc/tmlf_set.php", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    } else {
      s.getBody("/svc/tmlf_set.php", c.reply);
    }
    if (c.packBody.empty()) {
      s.get("/packs/38.dat", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    } else {
      s.getBody("/packs/38.dat", c.packBody, "application/octet-stream");
    }
    EXPECT_EQ(run().status, c.status);
    expectUnchanged();
  }
}

}  // namespace
}  // namespace tml::rules
