// tomeloft-cli update: the updater's steps without its window, so updates
// can be scripted and tested.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "cli_common.h"
#include "commands.h"
#include "fs/program_folder.h"
#include "settings/settings_table.h"
#include "update/getuplist.h"
#include "update/update_check.h"
#include "update/update_route.h"

namespace tml::cli {
namespace {

class StderrEvents : public update::UpdateEvents {
 public:
  void statusText(const std::string& text) override { std::cerr << field(text) << "\n"; }
  void overallProgress(int done, int total) override {
    m_total = total;
    (void)done;
  }
  void fileStarted(int index, const std::string& name) override {
    std::cerr << "更新文件 " << index + 1 << "/" << m_total << ": " << field(name) << "\n";
  }
  void fileProgress(std::uint64_t, std::uint64_t) override {}

 private:
  int m_total = 0;
};

const char* reasonText(update::RecordFailure failure) {
  using update::RecordFailure;
  switch (failure) {
    case RecordFailure::none:
      return "";
    case RecordFailure::badName:
      return "文件名指向程序文件夹之外";
    case RecordFailure::downloadFailed:
      return "下载失败";
    case RecordFailure::noSignature:
      return "程序文件没有签名";
    case RecordFailure::noPublisherKey:
      return "config/install.ini 中没有可用的 publisherkey，不能接受程序文件";
    case RecordFailure::badSignature:
      return "签名无效或不是发布者的签名";
    case RecordFailure::writeFailed:
      return "写入失败";
    case RecordFailure::startFailed:
      return "无法运行";
    case RecordFailure::stopped:
      return "已停止";
  }
  return "";
}

// The files of an installed copy belong to the system's package manager.
void refuseInAnInstalledCopy() {
  if (update::updateRoute(fs::runningExecutableDir()) == update::UpdateRoute::packageManager) {
    failWith(std::string(update::kPackageManagerNotice));
  }
}

void runUpdate(const std::string& home) {
  refuseInAnInstalledCopy();
  const fs::AppPaths paths = programFolder(home);
  const update::UpdaterSetup setup = update::loadUpdaterSetup(paths);
  if (setup.serviceUrl.empty()) failWith(paths.installFile().string() + " 中没有 serviceurl");
  settings::SettingsTable table(settings::updaterSettingDefs(), paths.settingsFile(),
                                settings::SettingsTable::defaultKeyFile());
  table.getset();
  table.setwritable(true);
  const std::string before = table.get(settings::UpdaterSet::versionid);

  StderrEvents events;
  const auto r = update::getuplist(setup, table, events);
  switch (r.outcome) {
    case update::UpdateOutcome::installed:
      std::cout << "已更新到版本 " << field(r.version) << "（" << r.records << " 个文件）\n";
      return;
    case update::UpdateOutcome::noUpdate:
      std::cout << "当前版本为最新版本，无需更新！（版本 " << before << "）\n";
      return;
    case update::UpdateOutcome::noAnswer:
      failWith("服务没有应答: " + r.detail);
    case update::UpdateOutcome::ended:
      failWith("更新中止于第 " + std::to_string(r.done + 1) + " 个文件 " + field(r.failedName) + ": " +
               reasonText(r.failure) + "（" + r.detail + "），版本仍为 " + before);
  }
}

// The main program's start-up step: a newer updater, signed by the publisher.
void runUpup(const std::string& home) {
  refuseInAnInstalledCopy();
  const fs::AppPaths paths = programFolder(home);
  const update::UpdaterSetup setup = update::loadUpdaterSetup(paths);
  if (setup.serviceUrl.empty()) failWith(paths.installFile().string() + " 中没有 serviceurl");
  settings::SettingsTable table(paths.settingsFile(), settings::SettingsTable::defaultKeyFile());
  table.getset();
  table.setwritable(true);
  const auto r = update::upup(setup, table);
  switch (r.status) {
    case update::UpupStatus::installed:
      std::cout << "更新程序已更新到版本 " << field(r.version) << "\n";
      return;
    case update::UpupStatus::upToDate:
      std::cout << "更新程序已是最新版本（版本 " << table.get(settings::upvid) << "）\n";
      return;
    case update::UpupStatus::noAnswer:
      failWith("服务没有应答: " + r.detail);
    case update::UpupStatus::refused:
      failWith("新的更新程序未安装: " + std::string(reasonText(r.failure)) + "（" + r.detail + "）");
  }
}

}  // namespace

void registerUpdateCommands(CLI::App& app, const CommandBase& base) {
  auto* update = app.add_subcommand("update", "向服务询问新版本的文件，下载、验证签名并安装（不重启主程序）");
  auto updaterOnly = std::make_shared<bool>(false);
  update->add_flag("--updater", *updaterOnly, "只检查并安装新的更新程序 update（主程序启动时的步骤）");
  update->callback([=] { *updaterOnly ? runUpup(base.home()) : runUpdate(base.home()); });
}

}  // namespace tml::cli
