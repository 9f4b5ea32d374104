// tomeloft-cli rule ...: run rule programs and debug a website's rules.
#include <CLI/CLI.hpp>
#include <iostream>
#include <iterator>
#include <memory>

#include "cli_common.h"
#include "commands.h"
#include "download/chapter_text.h"
#include "download/toc_parse.h"
#include "net/http_client.h"
#include "net/page_fetch.h"
#include "rules/rule_expr.h"
#include "rules/rule_pack.h"
#include "rules/site_rule.h"
#include "settings/settings_table.h"
#include "text/codec.h"
#include "text/printable.h"

namespace tml::cli {
namespace {

// GBK text for the terminal: UTF-8 with LF line ends, control characters
// made visible.
std::string forTerminal(std::string_view gbk) {
  std::string out = text::gbkToUtf8(gbk);
  std::string lf;
  lf.reserve(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
    lf += out[i];
  }
  return text::printableText(lf);
}

// A GBK value as one field of a tab-separated line.
std::string fieldOf(std::string_view gbk) { return field(text::gbkToUtf8(gbk)); }

// A page as the rules read it (one line, base tracked), but a failed fetch
// is reported: a debugger must tell "no page" from "no match".
std::string fetchPage(rules::RuleContext& context, const std::string& url, const char* what) {
  net::FetchResult r = net::fetchPage(url, context.pageFetch());
  if (!r.ok()) {
    failWith(std::string(what) + "取不到: " + url + " (" + std::string(net::statusName(r.status)) +
             (r.detail.empty() ? "" : ", " + r.detail) + ")");
  }
  return std::move(r.body);
}

// Fetches each image to show that its address works; the chapter text shows
// the file name the image would get in the chapter's folder.
class PreviewImages : public download::ImageStore {
 public:
  explicit PreviewImages(const settings::SettingsTable* settings) : m_client(net::creathttp(0, settings)) {}

  std::optional<std::string> store(int n, const std::string& url) override {
    net::FetchResult r = m_client->get(url);
    if (!r.ok()) {
      std::cerr << "图片 " << n << "\t" << field(url) << "\t取不到 (" << net::statusName(r.status) << ")\n";
      return std::nullopt;
    }
    const std::string name = std::to_string(n) + rules::getpt(r.body);
    std::cerr << "图片 " << n << "\t" << field(url) << "\t" << r.body.size() << " 字节\t" << name << "\n";
    return "<img src=\"" + name + "\">";
  }

 private:
  std::unique_ptr<net::HttpClient> m_client;
};

// A rule that gave up leaves its result half done, which a download would
// refuse; the debugging commands say so instead of passing it off as the
// rule's result.
void failOnLimit(const rules::RuleContext& context) {
  if (context.outcome != rules::RuleOutcome::Complete) failWith("规则处理超出限制，结果不完整");
}

void runProgram(const std::string& home, const std::string& programFile, const std::string& inputFile,
                const std::string& webpath) {
  const auto settings = programSettings(programFolder(home));
  const std::string program = readFileOrFail(programFile, "规则程序");
  std::string input;
  if (inputFile.empty() || inputFile == "-") {
    input.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    input = readFileOrFail(inputFile, "输入文件");
  }
  rules::RuleContext context;
  context.webpath = webpath;
  context.settings = settings.get();
  const std::string result = rules::guizstr(context, input, program);
  std::cout.write(result.data(), static_cast<std::streamsize>(result.size()));
  std::cout.flush();
  failOnLimit(context);
}

rules::SiteRules loadSiteRules(const fs::AppPaths& paths) {
  const auto file = paths.rulePackFile();
  if (!rules::readPackBlock(file, rules::kSiteRulesBlock)) {
    failWith("程序文件夹中没有可用的规则包: " + file.string());
  }
  return rules::SiteRules(rules::getsetstr(file, rules::kSiteRulesBlock));
}

rules::SiteRules::Found ruleFor(const rules::SiteRules& siteRules, const std::string& url) {
  const std::string key = rules::geturlkey(text::utf8ToGbk(url));
  auto found = siteRules.lookup(key);
  if (!found) failWith("没有适用于该网站的规则: " + url + "（网站键 " + text::gbkToUtf8(key) + "）", 2);
  return *found;
}

void debugSite(const std::string& home, const std::string& url, const std::string& chapterUrl) {
  const fs::AppPaths paths = programFolder(home);
  const rules::SiteRules siteRules = loadSiteRules(paths);
  const auto settings = programSettings(paths);
  const auto found = ruleFor(siteRules, url);
  std::cout << "规则\t" << fieldOf(found.key) << "\t" << fieldOf(found.rule[0]) << "\n";

  rules::RuleContext context;
  context.settings = settings.get();
  const std::string gbkUrl = text::utf8ToGbk(url);
  const std::string toc = rules::guizstr(context, fetchPage(context, gbkUrl, "目录页"), found.rule[1]);
  for (const auto& e : download::uniqueByAddress(download::parseToc(context, toc, found.rule))) {
    std::cout << fieldOf(e.name) << "\t" << fieldOf(e.volume) << "\t" << fieldOf(e.url) << "\n";
  }
  failOnLimit(context);
  if (chapterUrl.empty()) return;

  // A chapter may live on another website than its table of contents.
  const auto chapterRule = ruleFor(siteRules, chapterUrl);
  rules::RuleContext chapterContext;
  chapterContext.settings = settings.get();
  const std::string page = fetchPage(chapterContext, text::utf8ToGbk(chapterUrl), "章节页");
  PreviewImages images(settings.get());
  const std::string text = download::chapterText(chapterContext, page, chapterRule.rule, &images);
  std::cout << "正文\t" << field(chapterUrl) << "\n" << forTerminal(text);
  if (!text.empty() && text.back() != '\n') std::cout << "\n";
  failOnLimit(chapterContext);
}

}  // namespace

void registerRuleCommands(CLI::App& app, const CommandBase& base) {
  auto* rule = app.add_subcommand("rule", "规则：运行规则程序、调试网站规则");
  rule->require_subcommand(1);

  auto* run = rule->add_subcommand("run", "在输入（文件或标准输入）上运行规则程序，结果写到标准输出");
  auto program = std::make_shared<std::string>();
  auto input = std::make_shared<std::string>();
  auto webpath = std::make_shared<std::string>();
  run->add_option("PROGRAM", *program, "规则程序文件（GBK）")->required();
  run->add_option("INPUT", *input, "输入文件；省略或 - 为标准输入");
  run->add_option("--webpath", *webpath, "[webpath] 的值");
  run->callback([=] { runProgram(base.home(), *program, *input, *webpath); });

  auto* site = rule->add_subcommand("site", "按规则包读取网站目录：每章一行（名称、分卷、地址）");
  auto url = std::make_shared<std::string>();
  auto chapter = std::make_shared<std::string>();
  site->add_option("URL", *url, "小说目录页地址")->required();
  site->add_option("--chapter", *chapter, "再取这一章，输出处理后的正文");
  site->callback([=] { debugSite(base.home(), *url, *chapter); });
}

}  // namespace tml::cli
