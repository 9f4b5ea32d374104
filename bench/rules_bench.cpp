// Rule-expression speed: the table-of-contents match of a chapter list update
// and the chapter program of a download. bench/rules_toc_bench.js times
// JavaScript's RegExp on the same decoded page for comparison; the page is
// written to <build>/bench/rules_toc_page.html on the first run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "fs/process_tuning.h"
#include "rules/regex.h"
#include "rules/rule_expr.h"
#include "text/codec.h"

namespace {

// Measure with the allocator set up as the programs set it up.
const bool kTuned = (tml::fs::tuneAllocatorForPages(), true);

using namespace tml;

const char* const kTitles[] = {"\xE5\x88\x9D\xE5\x85\xA5\xE6\xB1\x9F\xE6\xB9\x96",   // 初入江湖
                               "\xE9\xA3\x8E\xE8\xB5\xB7\xE4\xBA\x91\xE6\xB6\x8C",   // 风起云涌
                               "\xE5\x89\x91\xE6\x8C\x87\xE5\xA4\xA9\xE4\xB8\x8B"};  // 剑指天下

// About 300 KB of GBK: a site's chrome around 3,000 chapter links.
std::string tocPage() {
  std::string utf8 = "<html><head><title>\xE7\x9B\xAE\xE5\xBD\x95</title></head><body><div id=\"list\"><dl>";
  for (int i = 0; i < 3000; ++i) {
    utf8 += "<dd class=\"chapter-item\" data-index=\"" + std::to_string(i) + "\"><a href=\"" +
            std::to_string(100000 + i) + ".html\">\xE7\xAC\xAC" + std::to_string(i + 1) + "\xE7\xAB\xA0 " +
            kTitles[i % 3] + kTitles[(i + 1) % 3] + "</a></dd>\n<!-- r" + std::to_string(i) + " -->";
  }
  utf8 += "</dl></div></body></html>";
  return text::utf8ToGbk(utf8);
}

// About 50 KB of GBK (or about `utf8Bytes` of UTF-8 before the conversion): a
// chapter page with paragraphs, entities and tags.
std::string chapterPage(std::size_t utf8Bytes = 60000) {
  std::string utf8 =
      "<html><head><title>x</title><script>var a=1;</script></head><body><div class=\"nav\">"
      "<a href=\"/\">home</a></div><div id=\"content\">";
  const std::string paragraph =
      "&nbsp;&nbsp;&nbsp;&nbsp;\xE4\xBB\x96\xE8\xAF\xB4&ldquo;\xE4\xBD\xA0\xE5\xA5\xBD&rdquo;\xEF\xBC\x8C"
      "\xE5\xA4\xA9\xE8\x89\xB2\xE5\xB7\xB2\xE6\x99\x9A\xE3\x80\x82<b>\xE9\xA3\x8E</b>"
      "\xE8\xB5\xB7\xE4\xBA\x86&#65306;\xE4\xBA\x91\xE6\xB6\x8C<br /><br />";
  while (utf8.size() < utf8Bytes) utf8 += paragraph;
  utf8 += "</div><div class=\"footer\">end</div></body></html>";
  return text::utf8ToGbk(utf8);
}

constexpr const char* kTocPattern = "<a href=\"(\\d+)\\.html\">(.*?)</a>";

void writeDecodedPage(const std::string& utf8) {
  static bool written = false;
  if (written) return;
  written = true;
  std::filesystem::path dir = std::filesystem::path(TML_BINARY_DIR) / "bench";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "rules_toc_page.html", std::ios::binary) << utf8;
}

void BM_TocMatchWithDecode(benchmark::State& state) {
  const std::string page = tocPage();
  writeDecodedPage(text::gbkToUtf8(page));
  auto regex = rules::Regex::compile(kTocPattern);
  std::size_t found = 0;
  for (auto _ : state) {
    auto matches = regex->findAll(text::gbkToUtf8(page));
    found = matches ? matches->size() : 0;
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = static_cast<double>(found);
  state.counters["page_kb"] = static_cast<double>(page.size()) / 1024;
}
BENCHMARK(BM_TocMatchWithDecode)->Unit(benchmark::kMillisecond);

void BM_TocMatchDecodedText(benchmark::State& state) {
  const std::string utf8 = text::gbkToUtf8(tocPage());
  auto regex = rules::Regex::compile(kTocPattern);
  for (auto _ : state) benchmark::DoNotOptimize(regex->findAll(utf8));
}
BENCHMARK(BM_TocMatchDecodedText)->Unit(benchmark::kMillisecond);

// What a chapter list update calls: decode, match, encode every group back.
void BM_TocMatchAllGbk(benchmark::State& state) {
  const std::string page = tocPage();
  for (auto _ : state) benchmark::DoNotOptimize(rules::matchAll(page, kTocPattern));
}
BENCHMARK(BM_TocMatchAllGbk)->Unit(benchmark::kMillisecond);

// A long page shows the steps' own work; a short one (1 KB, as many sites
// serve) shows what running a program costs per chapter besides.
void BM_ChapterProgram(benchmark::State& state) {
  const std::string page = chapterPage(static_cast<std::size_t>(state.range(0)));
  const std::string program =
      "{{1}}<div id=\"content\">{{t}}</div>\r\n"
      "{{2}}<br />{{t}}#13#10\r\n"
      "{{3}}<[^>]+>{{t}}\r\n"
      "{{2}}&nbsp;{{t}} \r\n"
      "{{0}}4{{t}}";
  rules::RuleContext context;
  std::size_t size = 0;
  for (auto _ : state) {
    std::string out = rules::guizstr(context, page, program);
    size = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["page_kb"] = static_cast<double>(page.size()) / 1024;
  state.counters["out_kb"] = static_cast<double>(size) / 1024;
}
BENCHMARK(BM_ChapterProgram)->Arg(60000)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// A page of n chapter links in a site's chrome, each title its own.
std::string linkPage(int n) {
  std::string utf8 = "<html><body><div id=\"list\"><dl>";
  for (int i = 0; i < n; ++i) {
    utf8 += "<dd><a href=\"" + std::to_string(100000 + i) + ".html\">\xE7\xAC\xAC" + std::to_string(i + 1) +
            "\xE7\xAB\xA0 " + kTitles[i % 3] + kTitles[(i + 1) % 3] + "</a></dd>\n";
  }
  utf8 += "</dl></div></body></html>";
  return text::utf8ToGbk(utf8);
}

// Paragraphs of Chinese prose up to about `bytes` of GBK, mostly distinct,
// with the empty and repeated ones real pages have.
std::string paragraphPage(std::size_t bytes) {
  std::string utf8 = "<html><body><div id=\"content\">";
  std::size_t i = 0;
  while (utf8.size() * 2 / 3 < bytes) {
    utf8 += "<p>\xE3\x80\x80\xE3\x80\x80";
    if (i % 50 == 7) {
      utf8 += "\xE2\x80\xA6\xE2\x80\xA6";  // ……
    } else if (i % 50 != 9) {
      utf8 += "\xE7\xAC\xAC" + std::to_string(i) + "\xE6\xAE\xB5\xEF\xBC\x8C";
      for (int k = 0; k < 12; ++k) utf8 += kTitles[(i + k) % 3];
      utf8 += "\xE3\x80\x82";
    }
    utf8 += "</p>";
    ++i;
  }
  utf8 += "</div></body></html>";
  return text::utf8ToGbk(utf8);
}

// Time per MB is the time shown divided by page_mb.
void reportPageSize(benchmark::State& state, std::size_t pageBytes) {
  state.counters["page_mb"] = static_cast<double>(pageBytes) / (1 << 20);
}

// Each link becomes its own line: the "$" form of operator 3, one step per match.
void BM_PregplaceLinks(benchmark::State& state) {
  const std::string page = linkPage(static_cast<int>(state.range(0)));
  rules::RuleContext context;
  std::size_t out = 0;
  for (auto _ : state) {
    std::string r = rules::pregplace(context, page, "<a href=\"(\\d+)\\.html\">(.*?)</a>", "[$1]$2\r\n");
    out = r.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["out_kb"] = static_cast<double>(out) / 1024;
  reportPageSize(state, page.size());
}
BENCHMARK(BM_PregplaceLinks)->Arg(3000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Paragraphs to lines, with "$" (one step per paragraph) and without.
void BM_ParagraphRule(benchmark::State& state) {
  const std::string page = paragraphPage(static_cast<std::size_t>(state.range(0)) << 20);
  rules::RuleContext context;
  std::size_t out = 0;
  for (auto _ : state) {
    std::string r = rules::guizstr(context, page, "{{3}}<p>([^<]*)</p>{{t}}$1#13#10");
    out = r.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["out_kb"] = static_cast<double>(out) / 1024;
  reportPageSize(state, page.size());
}
BENCHMARK(BM_ParagraphRule)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_ParagraphStrip(benchmark::State& state) {
  const std::string page = paragraphPage(static_cast<std::size_t>(state.range(0)) << 20);
  rules::RuleContext context;
  for (auto _ : state) benchmark::DoNotOptimize(rules::guizstr(context, page, "{{3}}<p>([^<]*)</p>{{t}}"));
  reportPageSize(state, page.size());
}
BENCHMARK(BM_ParagraphStrip)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// A chapter written as numeric character references (a site's way to keep
// its text from being copied), decoded by operator 0 with "4". KB of page per
// argument; every character is a reference, a few thousand different ones.
void BM_SunReferences(benchmark::State& state) {
  std::string page = "<div id=\"content\">";
  for (int i = 0; page.size() < static_cast<std::size_t>(state.range(0)) * 1024; ++i)
    page += "&#" + std::to_string(0x4E00 + (i * 7919) % 3000) + ";" + (i % 40 == 39 ? "<br>" : "");
  page += "</div>";
  for (auto _ : state) benchmark::DoNotOptimize(rules::sun(page));
  state.counters["page_kb"] = static_cast<double>(page.size()) / 1024;
}
BENCHMARK(BM_SunReferences)->Arg(30)->Arg(1024)->Unit(benchmark::kMillisecond);

// A stop while a worker's thread is deep in rule work: from setting the flag
// to the end of the thread. The program's lines each take the step-by-step
// replacement (the replacement holds "<" where no copy of its link stands),
// seconds of work apiece without a stop.
void BM_StopDuringRuleWork(benchmark::State& state) {
  const std::string page = linkPage(20000);
  std::string program;
  for (int i = 0; i < 20; ++i) program += "{{3}}<a href=\"(\\d+)\\.html\">(.*?)</a>{{t}}<i>$2</i>\r\n";
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    rules::RuleContext context;
    context.stop = &stop;
    std::thread worker([&] { benchmark::DoNotOptimize(rules::guizstr(context, page, program)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto stoppedAt = std::chrono::steady_clock::now();
    stop.store(true);
    worker.join();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stoppedAt).count());
  }
}
BENCHMARK(BM_StopDuringRuleWork)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
