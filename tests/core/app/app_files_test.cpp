#include <gtest/gtest.h>

#include "app/autostart.h"
#include "app/service_address.h"
#include "app/startup_sequence.h"
#include "support/temp_dir.h"

namespace tml::app {
namespace {

TEST(Autostart, WritesAndRemovesTheDesktopEntry) {
  test::TempDir dir;
  const auto autostartDir = dir / "autostart";
  const std::filesystem::path exe = "/opt/墨舟 阁/tomeloft";
  autostart(true, exe, autostartDir);
  EXPECT_EQ(autostartTarget(autostartDir / kAutostartFileName), exe);
  EXPECT_NE(dir.read("autostart/tomeloft.desktop").find("Exec=\"/opt/墨舟 阁/tomeloft\""), std::string::npos);

  // Another value leaves the entry alone; "0" removes it.
  autostart(std::nullopt, exe, autostartDir);
  EXPECT_TRUE(std::filesystem::exists(autostartDir / kAutostartFileName));
  autostart(false, exe, autostartDir);
  EXPECT_FALSE(std::filesystem::exists(autostartDir / kAutostartFileName));
  autostart(false, exe, autostartDir);  // nothing to remove: no failure
}

TEST(Autostart, RewritesAnEntryForAnotherPath) {
  test::TempDir dir;
  dir.write("autostart/tomeloft.desktop", "[Desktop Entry]\nExec=/old/tomeloft\n");
  autostart(true, "/new/tomeloft", dir / "autostart");
  EXPECT_EQ(autostartTarget(dir / "autostart" / kAutostartFileName), "/new/tomeloft");
}

TEST(ServiceAddress, OnlyWebAddressesAreBrowsable) {
  for (const char* ok : {"http://a.b/", "https://a.b/c?d", "HTTP://X.Y"})
    EXPECT_TRUE(isBrowsableAddress(ok)) << ok;
  for (const char* bad : {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://a", "/tmp/x", " http://a"})
    EXPECT_FALSE(isBrowsableAddress(bad)) << bad;
}

TEST(ServiceAddress, ReadsInstallIni) {
  test::TempDir dir;
  dir.write("install.ini",
            "[other]\nserviceurl=http://wrong/\r\n[install]\r\nserviceurl = http://svc.test/base\r\n");
  EXPECT_EQ(serviceBaseUrl(dir / "install.ini"), "http://svc.test/base/");
  EXPECT_EQ(installValue(dir / "install.ini", "publisherkey"), "");
  EXPECT_EQ(serviceBaseUrl(dir / "missing.ini"), "");
}

TEST(StartupSequence, RunsStepsOnceInOrder) {
  StartupSequence seq;
  std::vector<std::string> ran;
  seq.add("connectioncreat", [&] { ran.push_back("db"); });
  seq.add("drawbookpanel", [&] { ran.push_back("shelf"); });
  EXPECT_TRUE(seq.runOnce());
  EXPECT_FALSE(seq.runOnce());
  EXPECT_EQ(ran, (std::vector<std::string>{"db", "shelf"}));
  EXPECT_EQ(seq.names(), (std::vector<std::string>{"connectioncreat", "drawbookpanel"}));
}

}  // namespace
}  // namespace tml::app
