#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "settings/ini_file.h"
#include "settings/secret_store.h"
#include "settings/settings_table.h"
#include "settings_store_fixture.h"
#include "support/temp_dir.h"

namespace stdfs = std::filesystem;
using namespace tml::settings;
using tml::test::TempProgramFolder;

namespace {

using Store = tml::test::SettingsStore;

unsigned mode(const stdfs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

}  // namespace

TEST(ProxyPassword, IsStoredProtectedAndReadBack) {
  Store s;
  auto t = s.open();
  t->setText(proxypass, "s3cret密码");
  t->writeset();

  const std::string bytes = s.folder.read("config/set.ini");
  EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
  EXPECT_TRUE(s.stored().starts_with("enc1:"));
  EXPECT_EQ(t->text(proxypass), "s3cret密码");
  EXPECT_EQ(s.open()->text(proxypass), "s3cret密码");

  EXPECT_EQ(mode(s.key), 0600u);
  EXPECT_EQ(mode(s.key.parent_path()), 0700u);
  EXPECT_EQ(stdfs::file_size(s.key), 32u);
}

TEST(ProxyPassword, EmptyPasswordNeedsNoKey) {
  Store s;
  auto t = s.open();
  t->writeset();
  EXPECT_EQ(s.stored(), "");
  EXPECT_FALSE(stdfs::exists(s.key));
}

TEST(ProxyPassword, PlainOldValueIsProtectedAtTheNextWriteOfItsEntry) {
  Store s;
  s.folder.write("config/set.ini", "[proxyset]\r\nproxypass=oldpw\r\n");
  auto t = s.open();
  EXPECT_EQ(t->text(proxypass), "oldpw");

  t->writesetx(proxyserver);
  EXPECT_EQ(s.stored(), "oldpw");  // only a write of the password entry rewrites it
  t->writesetx(proxypass);
  EXPECT_TRUE(s.stored().starts_with("enc1:"));
  EXPECT_EQ(s.folder.read("config/set.ini").find("oldpw"), std::string::npos);
  EXPECT_EQ(s.open()->text(proxypass), "oldpw");
}

TEST(ProxyPassword, ValueThatDoesNotOpenIsNeverUsedAndNotLost) {
  Store s;
  {
    auto t = s.open();
    t->setText(proxypass, "right");
    t->writeset();
  }
  const std::string good = s.stored();
  std::string flipped = good;
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';

  Store other;  // a valid protected value made under another user's key
  {
    auto t = other.open();
    t->setText(proxypass, "right");
    t->writeset();
  }
  const std::string foreign = other.stored();

  for (const std::string& bad : {flipped, good.substr(0, 20), std::string("enc1:"), std::string("enc1:!!!*"),
                                 std::string("enc1:QUJD"), foreign}) {
    s.folder.write("config/set.ini", "[proxyset]\r\nproxypass=" + bad + "\r\nuseproxy=1\r\n");
    auto t = s.open();
    EXPECT_EQ(t->text(proxypass), "") << bad;
    EXPECT_EQ(t->text(useproxy), "1");
    t->setText(proxypass, "");  // the options dialog stores the empty field again
    t->writeset();
    EXPECT_EQ(s.stored(), bad);  // kept as it was while the entry is unchanged

    t->setText(proxypass, "fresh");
    t->writesetx(proxypass);
    EXPECT_EQ(s.open()->text(proxypass), "fresh") << bad;
  }
}

TEST(ProxyPassword, MissingKeyFileAtReadKeepsTheStoredValue) {
  Store s;
  {
    auto t = s.open();
    t->setText(proxypass, "pw");
    t->writeset();
  }
  const std::string stored = s.stored();
  stdfs::rename(s.key, s.folder / "key.bak");
  auto t = s.open();
  EXPECT_EQ(t->text(proxypass), "");
  EXPECT_FALSE(stdfs::exists(s.key));  // reading never makes a key
  t->writeset();
  EXPECT_EQ(s.stored(), stored);

  stdfs::rename(s.folder / "key.bak", s.key);
  EXPECT_EQ(s.open()->text(proxypass), "pw");
}

TEST(ProxyPassword, KeyFileIsRepairedOrTightened) {
  Store s;
  s.folder.write("home/.config/tomeloft/secret.key", "short");
  auto t = s.open();
  t->setText(proxypass, "pw");
  t->writesetx(proxypass);
  EXPECT_EQ(stdfs::file_size(s.key), 32u);
  EXPECT_EQ(mode(s.key), 0600u);
  EXPECT_EQ(s.open()->text(proxypass), "pw");

  ::chmod(s.key.c_str(), 0644);
  EXPECT_EQ(s.open()->text(proxypass), "pw");
  EXPECT_EQ(mode(s.key), 0600u);
}

TEST(ProxyPassword, WithoutAKeyThePasswordIsNeverWritten) {
  Store s;
  stdfs::create_directories(s.key);  // something that is not a key file and is not ours to replace
  for (const stdfs::path& keyFile : {stdfs::path(), s.key}) {
    SettingsTable t(s.ini, keyFile);
    t.setwritable(true);
    t.setText(proxypass, "pw");
    t.setText(proxyserver, "127.0.0.1");
    t.writeset();
    const std::string bytes = s.folder.read("config/set.ini");
    EXPECT_EQ(bytes.find("pw"), std::string::npos) << keyFile;
    EXPECT_NE(bytes.find("proxyserver=127.0.0.1"), std::string::npos);
  }
  EXPECT_TRUE(stdfs::is_directory(s.key));
}

TEST(ProxyPassword, SecretBoxRoundTrip) {
  SecretKey key{};
  key[0] = 1;
  for (const std::string& plain :
       std::vector<std::string>{"", "a", "密码 with spaces=;[]", std::string(1000, 'x')}) {
    const std::string stored = protectSecret(plain, key);
    EXPECT_TRUE(isProtectedSecret(stored));
    EXPECT_EQ(unprotectSecret(stored, key), plain);
    EXPECT_NE(protectSecret(plain, key), stored);  // fresh nonce every time
  }
  EXPECT_EQ(unprotectSecret("plain", key), std::nullopt);
}

TEST(ProxyPassword, DefaultKeyFileFollowsXdgConfigHome) {
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const char* oldHome = std::getenv("HOME");
  const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/x/conf", "/home/u", "/x/conf/tomeloft/secret.key"},
      {"relative", "/home/u", "/home/u/.config/tomeloft/secret.key"},
      {nullptr, "/home/u", "/home/u/.config/tomeloft/secret.key"},
  };
  for (const auto& c : cases) {
    if (c.xdg)
      ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", c.home, 1);
    EXPECT_EQ(SettingsTable::defaultKeyFile(), stdfs::path(c.expected));
  }
  if (oldXdg)
    ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
  if (oldHome)
    ::setenv("HOME", savedHome.c_str(), 1);
  else
    ::unsetenv("HOME");
}
