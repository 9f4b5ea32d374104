#pragma once

#include <string_view>

namespace tml::download {

// Why a download left a chapter blank (or, for the table of contents, why no
// chapters could be merged). Callers tell a chapter that the site's rules cut
// down to nothing, which is the site's or the rule's business and no fault of
// the run, from every other reason, which means the run failed.
enum class BlankReason {
  NoRule,              // no site rule for the address
  LibraryUnavailable,  // the library file could not be opened
  FetchFailed,         // the page could not be fetched
  EmptyAfterRules,     // the page came, the rules left no text
  StoreFailed,         // the text file, the flush or the count could not be written
  RuleLimit,           // the rules gave up on the page (too much work or text)
  WorkFailed,          // working on the page failed (out of memory)
  HostGivenUp,         // the host stopped answering; the rest of its chapters wait for the next run
  SoftBlock,           // the page came, but it is the site's "please slow down" page, not the chapter
};

// A short Chinese name, for status lines and command-line messages.
constexpr std::string_view blankReasonText(BlankReason reason) {
  switch (reason) {
    case BlankReason::NoRule:
      return "没有该网站的规则";
    case BlankReason::LibraryUnavailable:
      return "无法打开书库";
    case BlankReason::FetchFailed:
      return "网页取不到";
    case BlankReason::EmptyAfterRules:
      return "按规则处理后没有正文";
    case BlankReason::StoreFailed:
      return "保存章节失败";
    case BlankReason::RuleLimit:
      return "规则处理超出限制";
    case BlankReason::WorkFailed:
      return "处理出错";
    case BlankReason::HostGivenUp:
      return "站点连续没有响应";
    case BlankReason::SoftBlock:
      return "疑似被限流";
  }
  return "未知原因";
}

// Every reason but EmptyAfterRules is a failure of the run.
constexpr bool isFailure(BlankReason reason) { return reason != BlankReason::EmptyAfterRules; }

}  // namespace tml::download
