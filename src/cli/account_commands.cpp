// tomeloft-cli shelf ...: the network bookshelf of a service account.
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <string>

#include "account/account.h"
#include "account/net_shelf.h"
#include "app/service_address.h"
#include "cli_common.h"
#include "commands.h"
#include "library/library_db.h"
#include "settings/settings_table.h"

namespace tml::cli {

namespace {

// The password never comes from an argument (other users could read it in
// the process list): a prompt without echo on a terminal, else one line of stdin.
std::string readPassword() {
  std::string password;
  if (::isatty(0)) {
    std::cerr << "密码：" << std::flush;
    termios saved{};
    const bool canHide = ::tcgetattr(0, &saved) == 0;
    if (canHide) {
      termios quiet = saved;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      ::tcsetattr(0, TCSAFLUSH, &quiet);
    }
    std::getline(std::cin, password);
    if (canHide) ::tcsetattr(0, TCSAFLUSH, &saved);
    std::cerr << "\n";
  } else {
    std::getline(std::cin, password);
  }
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return password;
}

struct Session {
  explicit Session(fs::AppPaths p) : paths(std::move(p)) {}
  fs::AppPaths paths;
  std::unique_ptr<settings::SettingsTable> settings;
  account::ServiceEndpoint endpoint;
  account::Account account;
};

// Logs in for this one command; the password stays in memory.
std::unique_ptr<Session> logIn(const std::string& home, const std::string& user) {
  auto session = std::make_unique<Session>(programFolder(home));
  session->settings = programSettings(session->paths);
  session->endpoint.baseUrl = app::serviceBaseUrl(session->paths.installFile());
  session->endpoint.settings = session->settings.get();
  if (session->endpoint.baseUrl.empty())
    failWith("程序文件夹没有设置服务地址 (config/install.ini serviceurl)");
  if (user.empty()) failWith("用户名不能为空", 2);
  std::string password = readPassword();
  if (password.empty()) failWith("密码不能为空", 2);
  switch (account::requestLogin(session->endpoint, user, password)) {
    case account::LoginOutcome::accepted:
      session->account.login(user, password);
      break;
    case account::LoginOutcome::refused:
      failWith(std::string(account::kLoginRefused));
    case account::LoginOutcome::noAnswer:
    case account::LoginOutcome::notTried:
      failWith("无法连接服务");
  }
  return session;
}

void checkReply(account::ReplyKind kind, std::string_view failure) {
  if (kind == account::ReplyKind::loginFail) failWith(std::string(account::kLoginFailNotice));
  if (kind == account::ReplyKind::failed) failWith(std::string(failure));
}

void uploadShelf(const std::string& home, const std::string& user) {
  auto session = logIn(home, user);
  auto db = openLibrary(session->paths, library::LibraryDb::Access::ReadOnly);
  auto books = account::localShelf(*db);
  if (!books) failReading(*db);
  checkReply(account::uploadBooks(session->endpoint, session->account, *books), account::kUploadFailed);
  std::cout << "上传 " << books->size() << "\n";
}

void downloadShelf(const std::string& home, const std::string& user) {
  auto session = logIn(home, user);
  auto db = openLibrary(session->paths);
  auto books = account::fetchStack(session->endpoint, session->account.name());
  if (!books) failWith(std::string(account::kOperationFailed));
  const auto count = account::addNetBooks(*db, *books);
  for (library::Id id : count.newBooks) std::cout << id << "\n";
  std::cerr << "新增 " << count.added << "，已有 " << count.skipped << "，分类不存在 " << count.noCategory;
  if (count.unusable > 0) std::cerr << "，无效 " << count.unusable;
  std::cerr << "\n";
  if (count.failed > 0) failWith("添加小说失败: " + db->lastError());
}

void listShelf(const std::string& home, const std::string& user) {
  auto session = logIn(home, user);
  auto books = account::fetchStack(session->endpoint, session->account.name());
  if (!books) failWith(std::string(account::kOperationFailed));
  for (const auto& b : *books) {
    std::cout << field(b.bookName) << "\t" << field(b.authorName) << "\t" << field(b.typeName) << "\t"
              << field(b.muluUrl) << "\n";
  }
}

}  // namespace

void registerAccountCommands(CLI::App& app, const CommandBase& base) {
  auto* shelf =
      app.add_subcommand("shelf", "网络书架：上传本地书架、下载到本地、列出（密码从终端或标准输入读取）");
  shelf->require_subcommand(1);
  auto user = std::make_shared<std::string>();
  auto common = [&](CLI::App* sub) { sub->add_option("--user", *user, "用户名")->required(); };
  auto* upload = shelf->add_subcommand("upload", "把本地书架的全部小说上传到网络书架");
  common(upload);
  upload->callback([=] { uploadShelf(base.home(), *user); });
  auto* download =
      shelf->add_subcommand("download", "把网络书架的小说加入本地书架（已有的跳过，只加入已有分类）");
  common(download);
  download->callback([=] { downloadShelf(base.home(), *user); });
  auto* list = shelf->add_subcommand("list", "列出网络书架：书名、作者、分类、目录地址");
  common(list);
  list->callback([=] { listShelf(base.home(), *user); });
}

}  // namespace tml::cli
