// tomeloft-cli pack ...: build, list and take apart rule packs; fetch a newer
// pack from the program's service.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli_common.h"
#include "commands.h"
#include "fs/atomic_file.h"
#include "rules/rule_pack.h"
#include "rules/rule_pack_update.h"
#include "rules/site_rule.h"
#include "settings/ini_file.h"
#include "settings/settings_table.h"
#include "text/codec.h"

namespace tml::cli {
namespace {

namespace stdfs = std::filesystem;

void writeOrFail(const stdfs::path& file, std::string_view bytes) {
  std::error_code ec;
  if (file.has_parent_path()) stdfs::create_directories(file.parent_path(), ec);
  if (ec || (ec = fs::writeFileAtomic(file, bytes)))
    failWith("无法写入 " + file.string() + ": " + ec.message());
}

std::vector<std::string> splitOrFail(const std::string& file) {
  const std::string bytes = readFileOrFail(file, "规则包");
  std::string why;
  auto blocks = rules::splitPack(bytes, &why);
  if (!blocks) failWith("规则包已损坏: " + file + ": " + why);
  return *blocks;
}

std::size_t countOf(std::string_view text, std::string_view tag) {
  std::size_t n = 0;
  for (std::size_t pos = 0; (pos = text.find(tag, pos)) != std::string_view::npos; pos += tag.size()) ++n;
  return n;
}

void buildPack(const std::string& rulesDir, const std::string& out) {
  const stdfs::path dir(rulesDir);
  const std::string search = readFileOrFail((dir / "search.txt").string(), "搜索规则");
  const std::string site = readFileOrFail((dir / "site.txt").string(), "站点规则");
  writeOrFail(out, rules::buildPack({search, site}));
}

void listPack(const std::string& file) {
  const auto blocks = splitOrFail(file);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::string& b = blocks[i];
    std::cout << i << "\t" << b.size() << " 字节";
    if (i == rules::kSearchRulesBlock) std::cout << "\t搜索规则 " << countOf(b, "<sw>") << " 条";
    if (i == rules::kSiteRulesBlock) std::cout << "\t站点规则 " << countOf(b, "<dw>") << " 条";
    std::cout << "\n";
  }
  if (blocks.size() <= rules::kSiteRulesBlock) return;
  // The keys and names of the site rules, as a lookup reads them.
  std::string_view site = blocks[rules::kSiteRulesBlock];
  for (std::size_t pos = 0; (pos = site.find("<dw><wk>", pos)) != std::string_view::npos;) {
    pos += 8;
    const auto keyEnd = site.find("</wk>", pos);
    const auto lineEnd = site.find_first_of("\r\n", pos);
    if (keyEnd == std::string_view::npos || keyEnd > lineEnd) continue;
    std::string line = "\t" + field(text::gbkToUtf8(site.substr(pos, keyEnd - pos)));
    const auto s0 = site.find("<s0>", keyEnd);
    const auto s0End = site.find("</s0>", keyEnd);
    if (s0 != std::string_view::npos && s0End != std::string_view::npos && s0End < lineEnd) {
      line += "\t" + field(text::gbkToUtf8(site.substr(s0 + 4, s0End - s0 - 4)));
    }
    std::cout << line << "\n";
  }
}

void extractPack(const std::string& file, const std::string& dir) {
  const auto blocks = splitOrFail(file);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const char* name = i == 0 ? "search.txt" : i == 1 ? "site.txt" : nullptr;
    const std::string fileName = name ? name : "block" + std::to_string(i) + ".txt";
    writeOrFail(stdfs::path(dir) / fileName, blocks[i]);
  }
}

std::string serviceUrl(const fs::AppPaths& paths) {
  auto ini = settings::readIniFile(paths.installFile());
  if (ini.status != settings::IniReadStatus::ok) failWith("无法读取 " + paths.installFile().string());
  std::string url = ini.file.value("install", "serviceurl").value_or("");
  if (url.empty()) failWith(paths.installFile().string() + " 中没有 serviceurl");
  if (url.back() != '/') url += '/';
  return url;
}

void updatePack(const std::string& home) {
  const fs::AppPaths paths = programFolder(home);
  settings::SettingsTable settings(paths.settingsFile(), settings::SettingsTable::defaultKeyFile());
  settings.getset();
  settings.setwritable(true);
  const std::string before = settings.get(settings::setvid);
  const auto r = rules::upset(paths, settings, serviceUrl(paths), nullptr);
  switch (r.status) {
    case rules::UpsetStatus::installed:
      std::cout << "规则包已更新到版本 " << r.version << "\n";
      return;
    case rules::UpsetStatus::upToDate:
      std::cout << "没有更新的规则包（当前版本 " << before << "）\n";
      return;
    case rules::UpsetStatus::noAnswer:
      failWith("服务没有应答: " + r.detail);
    case rules::UpsetStatus::downloadFailed:
      failWith("规则包下载失败: " + r.detail);
    case rules::UpsetStatus::badPack:
      failWith("下载的规则包不完整，未安装: " + r.detail);
    case rules::UpsetStatus::writeFailed:
      failWith("规则包写入失败: " + r.detail);
  }
}

}  // namespace

void registerPackCommands(CLI::App& app, const CommandBase& base) {
  auto* pack = app.add_subcommand("pack", "规则包：生成、查看、拆开、从服务更新");
  pack->require_subcommand(1);

  auto* build = pack->add_subcommand("build", "由 RULESDIR/search.txt（块 0）和 site.txt（块 1）生成规则包");
  auto rulesDir = std::make_shared<std::string>();
  auto out = std::make_shared<std::string>();
  build->add_option("RULESDIR", *rulesDir, "规则文本所在的文件夹")->required();
  build->add_option("OUT", *out, "要写的规则包文件")->required();
  build->callback([=] { buildPack(*rulesDir, *out); });

  auto* list = pack->add_subcommand("list", "列出规则包的块和站点规则的键");
  auto listFile = std::make_shared<std::string>();
  list->add_option("PACK", *listFile, "规则包文件")->required();
  list->callback([=] { listPack(*listFile); });

  auto* extract = pack->add_subcommand("extract", "把规则包拆成 search.txt、site.txt（及更多的块）");
  auto extractFile = std::make_shared<std::string>();
  auto extractDir = std::make_shared<std::string>();
  extract->add_option("PACK", *extractFile, "规则包文件")->required();
  extract->add_option("DIR", *extractDir, "输出文件夹")->required();
  extract->callback([=] { extractPack(*extractFile, *extractDir); });

  auto* update = pack->add_subcommand("update", "向服务询问更新的规则包并安装");
  update->callback([=] { updatePack(base.home()); });
}

}  // namespace tml::cli
