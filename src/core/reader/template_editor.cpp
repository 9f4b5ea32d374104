/*
 * Reads and writes the template editor's values in a GBK template through regular expressions.
 * rows() gives each control a read pattern, a write pattern, a kind and the TemplateValues member
 * it fills. readTemplateValues takes group 1 of each read pattern with getpreg.
 * writeTemplateValues formats each value with written and substitutes it with reppreg, normalising
 * lines after each step. savehtml reads the template file, applies the values and writes the
 * result under book.
 */
#include "reader/template_editor.h"

#include <array>

#include "fs/app_paths.h"
#include "fs/atomic_file.h"
#include "reader/colour.h"
#include "rules/rule_expr.h"
#include "text/codec.h"
#include "text/readtxt.h"

namespace tml::reader {
namespace {

// An empty from returns the text unchanged instead of looping forever. Matches are taken left to
// right without overlap, and since searching continues in the original text, inserted text is
// never rescanned.
std::string replaceEvery(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  std::size_t pos = 0;
  for (auto at = text.find(from); at != std::string_view::npos; at = text.find(from, pos)) {
    out.append(text.substr(pos, at - pos)).append(to);
    pos = at + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

// Decides how a control's value is read from and written back into the template.
enum class Kind { Colour, Font, Size, Height, Bold };

// One control of the editor: where its value is read and written.
struct Row {
  const char* read;
  const char* write;
  Kind kind;
  // Set for every kind but Bold, which uses flag instead; the other pointer is null.
  std::string TemplateValues::*text;
  bool TemplateValues::*flag;
};

// For sizes and heights the read pattern stops before the unit ("pt", "px" or "%"), so group 1 is
// the bare number. The write pattern runs to ';' or '}', so the old unit is replaced together with
// the number and written appends "pt" or "%". For "font-size:12pt;" reading gives "12", and
// writing 14 replaces "12pt" with "14pt". Rows are applied in this order, each to the text the
// previous one left.
const std::array<Row, 13>& rows() {
  using V = TemplateValues;
  static const std::array<Row, 13> table = {{
      {"body{(.*?)background:(.*?)(;|})", "body{(.*?)background:(.*?)(;|})", Kind::Colour, &V::backColor,
       nullptr},
      {"body{(.*?)font-FAMILY:(.*?)(;|})", "body{(.*?)font-FAMILY:(.*?)(;|})", Kind::Font, &V::bodyFont,
       nullptr},
      {"body{(.*?)font-size:(.*?)(pt|px|})", "body{(.*?)font-size:(.*?)(;|})", Kind::Size, &V::bodySize,
       nullptr},
      {"body{(.*?)color:(.*?)(;|})", "body{(.*?)color:(.*?)(;|})", Kind::Colour, &V::bodyColor, nullptr},
      {"body{(.*?)line-height:(.*?)(;|%|})", "body{(.*?)line-height:(.*?)(;|})", Kind::Height, &V::bodyHeight,
       nullptr},
      {"body{(.*?)font-weight:(.*?)(;|})", "body{(.*?)font-weight:(.*?)(;|})", Kind::Bold, nullptr,
       &V::bodyBold},
      {"bookname{(.*?)font-FAMILY:(.*?)(;|})", "bookname{(.*?)font-FAMILY:(.*?)(;|})", Kind::Font,
       &V::headFont, nullptr},
      {"bookname{(.*?)font-size:(.*?)(pt|px|})", "bookname{(.*?)font-size:(.*?)(;|})", Kind::Size,
       &V::headSize, nullptr},
      {"bookname{(.*?)color:(.*?)(;|})", "bookname{(.*?)color:(.*?)(;|})", Kind::Colour, &V::headColor,
       nullptr},
      {"bookname{(.*?)line-height:(.*?)(;|%|})", "bookname{(.*?)line-height:(.*?)(;|})", Kind::Height,
       &V::headHeight, nullptr},
      {"bookname{(.*?)font-weight:(.*?)(;|})", "bookname{(.*?)font-weight:(.*?)(;|})", Kind::Bold, nullptr,
       &V::headBold},
      {"hr{(.*?)color:(.*?)(;|})", "hr{(.*?)color:(.*?)(;|})", Kind::Colour, &V::lineColor, nullptr},
      {"hr{(.*?)height:(.*?)(pt|px|})", "hr{(.*?)height:(.*?)(;|})", Kind::Size, &V::lineSize, nullptr},
  }};
  return table;
}

std::string written(const Row& row, const TemplateValues& values) {
  switch (row.kind) {
    case Kind::Colour:
      // Passing through HtmlToColor and back turns any lenient colour text into "#RRGGBB", so
      // "ff9900" is written as "#FF9900".
      return ColorToHtml(HtmlToColor(values.*row.text));
    case Kind::Font:
      return values.*row.text;
    case Kind::Size:
      return values.*row.text + "pt";
    case Kind::Height:
      return values.*row.text + "%";
    case Kind::Bold:
      return values.*row.flag ? "bold" : "normal";
  }
  return {};
}

}  // namespace

std::string getpreg(std::string_view text, std::string_view pattern, int group) {
  auto match = rules::matchFirst(text, pattern);
  // An empty result at either level, or a negative group, gives empty text.
  if (!match || !*match || group < 0) return {};
  const auto& groups = (*match)->groups;
  return static_cast<std::size_t>(group) < groups.size() ? groups[static_cast<std::size_t>(group)]
                                                         : std::string();
}

std::string reppreg(std::string_view text, std::string_view pattern, int group, std::string_view value) {
  auto match = rules::matchFirst(text, pattern);
  if (!match || !*match || group < 0) return std::string(text);
  const std::string& whole = (*match)->value;
  const auto& groups = (*match)->groups;
  const std::string old = static_cast<std::size_t>(group) < groups.size()
                              ? groups[static_cast<std::size_t>(group)]
                              : std::string();
  // An empty group value would match everywhere, so the text is returned as it was.
  if (old.empty()) return std::string(text);
  // With M = "body{color:#000000;", V = "#000000" and value "#FF0000", every copy of M in the text
  // becomes "body{color:#FF0000;".
  return replaceEvery(text, whole, replaceEvery(whole, old, value));
}

TemplateValues defaultTemplateValues() {
  TemplateValues v;
  v.backColor = "#FFFFFF";
  // The comma operator chains these assignments into one statement.
  v.bodyFont = "宋体", v.bodySize = "12", v.bodyColor = "#000000", v.bodyHeight = "130", v.bodyBold = false;
  v.headFont = "宋体", v.headSize = "19", v.headColor = "#000000", v.headHeight = "130", v.headBold = true;
  v.lineColor = "#FF9900", v.lineSize = "1";
  return v;
}

TemplateValues readTemplateValues(std::string_view gbkHtml) {
  TemplateValues values;
  for (const auto& row : rows()) {
    // A property the template lacks gives empty text, so its colour becomes "#000000" and its bold
    // flag false. Any value holding "bold", such as "bolder", counts as bold.
    const std::string value = text::gbkToUtf8(getpreg(gbkHtml, row.read, 1));
    switch (row.kind) {
      case Kind::Colour:
        values.*row.text = ColorToHtml(HtmlToColor(value));
        break;
      case Kind::Bold:
        values.*row.flag = value.find("bold") != std::string::npos;
        break;
      default:
        values.*row.text = value;
        break;
    }
  }
  return values;
}

std::string writeTemplateValues(std::string_view gbkHtml, const TemplateValues& values) {
  // Lines are normalised before the first row and again after every replacement.
  std::string html = text::normaliseLines(gbkHtml);
  for (const auto& row : rows()) {
    // The value is converted to GBK before substitution because the template text is GBK.
    html = text::normaliseLines(reppreg(html, row.write, 1, text::utf8ToGbk(written(row, values))));
  }
  return html;
}

TemplateValues loadTemplateValues(const fs::AppPaths& paths) {
  std::string html;
  // An unreadable file is treated as empty text, which yields "#000000" colours, empty text fields
  // and false bold flags.
  if (!fs::readFile(paths.templateFile(), html)) html.clear();
  return readTemplateValues(html);
}

bool savehtml(const fs::AppPaths& paths, std::string_view fileName, const TemplateValues& values) {
  // Refuses empty names, names holding either slash, "." and "..", so the target is always a file
  // directly inside book.
  if (fileName.empty() || fileName.find_first_of("/\\") != std::string_view::npos || fileName == "." ||
      fileName == "..") {
    return false;
  }
  std::string html;
  if (!fs::readFile(paths.templateFile(), html)) html.clear();
  // The source is always the template file; only the target name varies.
  return !fs::writeFileAtomic(paths.path("book") / fileName, writeTemplateValues(html, values));
}

std::string previewTitle() { return "标题：误佳期"; }

std::string previewContent() {
  return "正文：<br/>"
         "青山隐隐水迢迢<br/>秋尽江南草未凋<br/>小桥流水人家远<br/>一曲新词酒一杯<br/><br/>"
         "夕阳西下几时回<br/>无可奈何花落去<br/>似曾相识燕归来<br/>小园香径独徘徊";
}

std::string fillPreview(std::string_view bodyHtml) {
  // The title marker is filled first, then the content marker, each at every occurrence.
  return replaceEvery(replaceEvery(bodyHtml, "[[title]]", previewTitle()), "[[content]]", previewContent());
}

}  // namespace tml::reader
