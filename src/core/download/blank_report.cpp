#include "download/blank_report.h"

namespace tml::download {

BlankGroup blankGroupOf(BlankReason reason) {
  switch (reason) {
    case BlankReason::NoRule:
      return BlankGroup::NoRule;
    case BlankReason::FetchFailed:
    case BlankReason::HostGivenUp:
      return BlankGroup::FetchFailed;
    case BlankReason::EmptyAfterRules:
    case BlankReason::RuleLimit:
      return BlankGroup::EmptyAfterRules;
    case BlankReason::SoftBlock:
      return BlankGroup::SoftBlock;
    case BlankReason::LibraryUnavailable:
    case BlankReason::StoreFailed:
    case BlankReason::WorkFailed:
      return BlankGroup::Other;
  }
  return BlankGroup::Other;
}

std::string_view blankGroupText(BlankGroup group) {
  switch (group) {
    case BlankGroup::NoRule:
      return "无规则";
    case BlankGroup::FetchFailed:
      return "下载失败";
    case BlankGroup::EmptyAfterRules:
      return "规则后为空";
    case BlankGroup::SoftBlock:
      return "疑似限流";
    case BlankGroup::Other:
      return "其他";
  }
  return "其他";
}

void BlankReport::add(library::Id zhangjieId, BlankReason reason) {
  const BlankGroup group = blankGroupOf(reason);
  if (zhangjieId == 0) {
    m_book = group;
    return;
  }
  auto [it, added] = m_chapters.try_emplace(zhangjieId, group);
  if (!added) {
    --m_counts[static_cast<std::size_t>(it->second)];
    it->second = group;
  }
  ++m_counts[static_cast<std::size_t>(group)];
}

std::string BlankReport::groupsText() const {
  std::string out;
  for (int g = 0; g < kBlankGroupCount; ++g) {
    if (m_counts[static_cast<std::size_t>(g)] == 0) continue;
    if (!out.empty()) out += "，";
    out += blankGroupText(static_cast<BlankGroup>(g));
    out += std::to_string(m_counts[static_cast<std::size_t>(g)]);
  }
  return out;
}

std::string BlankReport::text() const {
  std::string out = "更新完成";
  if (m_book)
    out += *m_book == BlankGroup::Other ? "，目录出错" : "，目录" + std::string(blankGroupText(*m_book));
  if (blankChapters() > 0) {
    out += "，" + std::to_string(blankChapters()) + "章空白：" + groupsText();
  } else if (!m_book) {
    out += "，没有空白章节";
  }
  return out;
}

}  // namespace tml::download
