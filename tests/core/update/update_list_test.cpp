/*
 * Tests the parsing of update-server answers and the building of their addresses. parseUpdateList
 * reads a GBK answer for the version tag and the upx records. offersNewVersion looks for a literal
 * [up] marker, and parseUpdaterOffer needs both of its tags. The URL helpers insert a version into
 * fixed script names, either with its dots removed or percent-encoded.
 */
#include "update/update_list.h"

#include <gtest/gtest.h>

#include "text/codec.h"

namespace tml::update {
namespace {

TEST(UpdateList, RecordsInOrderAcrossLineBreaksAndCase) {
  // Converted to GBK like a real server answer; tag case varies, and the last record has no ur,
  // which the expected count of three shows is skipped.
  const std::string answer = text::utf8ToGbk(
      "说明<mtmlfv>1.10</mtmlfv>\r\n"
      "<upx><nm>tomeloft</nm><ur>http://s/a?x=1&y=2</ur><tp>0</tp></upx>\r\n"
      "<UPX><NM>db/规则.txt</NM><UR>http://s/b</UR><TP>1</TP></UPX>"
      "<upx><nm>c</nm><ur>http://s/\r\nc</ur><tp></tp></upx>"
      "<upx><nm>broken</nm><tp>1</tp></upx>");
  auto list = parseUpdateList(answer);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->version, "1.10");
  ASSERT_EQ(list->files.size(), 3u);
  EXPECT_EQ(list->files[0].name, "tomeloft");
  EXPECT_EQ(list->files[0].url, "http://s/a?x=1&y=2");
  EXPECT_FALSE(list->files[0].runAfterWrite());
  EXPECT_EQ(list->files[1].name, "db/规则.txt");
  EXPECT_TRUE(list->files[1].runAfterWrite());
  EXPECT_EQ(list->files[2].url, "http://s/c");  // line breaks are removed before matching
  // An empty tp element gives an empty type; the record is still kept.
  EXPECT_EQ(list->files[2].type, "");
}

TEST(UpdateList, AnswersWithoutRecordsOrVersion) {
  auto versionOnly = parseUpdateList("<mtmlfv>2.00</mtmlfv>");
  ASSERT_TRUE(versionOnly);
  EXPECT_EQ(versionOnly->version, "2.00");
  EXPECT_TRUE(versionOnly->files.empty());
  EXPECT_FALSE(parseUpdateList(""));
  // Records without a version tag do not make a list, so the version is required.
  EXPECT_FALSE(parseUpdateList("<upx><nm>a</nm><ur>http://s/a</ur><tp>0</tp></upx>"));
  // Line breaks go before the tags are looked for, so a broken tag still counts.
  EXPECT_TRUE(parseUpdateList("<mtml\r\nfv>1.1</mtmlfv>"));
}

TEST(UpdateCheck, AnswersAndAddresses) {
  EXPECT_TRUE(offersNewVersion("[up]"));
  EXPECT_TRUE(offersNewVersion("新版本[up]请更新"));
  // The marker is matched case-sensitively.
  EXPECT_FALSE(offersNewVersion("[UP]"));
  EXPECT_FALSE(offersNewVersion(""));

  auto offer = parseUpdaterOffer("<ui>7</ui>x<up>http://s/update</up>");
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->version, "7");
  EXPECT_EQ(offer->url, "http://s/update");
  EXPECT_FALSE(parseUpdaterOffer("<ui>7</ui>"));
  EXPECT_FALSE(parseUpdaterOffer("<up>http://s/update</up>"));

  // Dots are removed from the version, so 1.00 becomes 100 and 2.1.0 becomes 210.
  EXPECT_EQ(checkupUrl("http://s/", "1.00"), "http://s/tmlf_checkup.php?tmlfv=100");
  EXPECT_EQ(updateListUrl("http://s/", "2.1.0"), "http://s/tmlf_checkupxx.php?tmlfv=210");
  EXPECT_EQ(updaterOfferUrl("http://s/", "3"), "http://s/tmlf_update.php?upv=3");
  // The query characters & and = are percent-encoded as %26 and %3D, so they stay inside the upv
  // value.
  EXPECT_EQ(updaterOfferUrl("http://s/", "3&x=1"), "http://s/tmlf_update.php?upv=3%26x%3D1");
  EXPECT_EQ(signatureUrl("http://s/f/tomeloft"), "http://s/f/tomeloft.minisig");
}

}  // namespace
}  // namespace tml::update
