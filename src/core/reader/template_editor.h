#pragma once

#include <string>
#include <string_view>

namespace tml::fs {
class AppPaths;
}

namespace tml::reader {

// getpreg: the text of group (0 = the first bracket) of the first match of
// pattern in text, or empty text when nothing matches or the pattern is bad.
// Text, pattern and result are GBK, as the template file is.
std::string getpreg(std::string_view text, std::string_view pattern, int group);

// reppreg: the first match M with group value V; M' is M with every V
// replaced by value (M itself when V is empty); the result is text with every
// M replaced by M'. Without a match the text comes back unchanged.
std::string reppreg(std::string_view text, std::string_view pattern, int group, std::string_view value);

// The template editor's controls, as the window shows them (UTF-8). Sizes and
// line heights are the numbers without their unit, colours colour text.
struct TemplateValues {
  std::string backColor;
  std::string bodyFont, bodySize, bodyColor, bodyHeight;
  bool bodyBold = false;
  std::string headFont, headSize, headColor, headHeight;
  bool headBold = false;
  std::string lineColor, lineSize;
  bool operator==(const TemplateValues&) const = default;
};

// "恢复默认".
TemplateValues defaultTemplateValues();

// The values read out of a template's text (GBK). Colours come back as
// "#RRGGBB" (black when the property is missing).
TemplateValues readTemplateValues(std::string_view gbkHtml);

// The template text with the values written into its rules, in a fixed order,
// lines normalised to CR LF between steps. A property the template lacks is
// not added.
std::string writeTemplateValues(std::string_view gbkHtml, const TemplateValues& values);

// "重置": the values of book/bank.html (a missing file gives empty values).
TemplateValues loadTemplateValues(const fs::AppPaths& paths);

// savehtml: writes book/bank.html with the values applied to book/<fileName>
// ("temp.html" for the preview, "bank.html" to save), atomically. Returns
// false when the file could not be written (the window does not report it).
// fileName must be a plain name; anything with a folder in it is refused.
bool savehtml(const fs::AppPaths& paths, std::string_view fileName, const TemplateValues& values);

// The preview's stand-ins for "[[title]]" and "[[content]]".
std::string previewTitle();
std::string previewContent();

// The preview page's body with the sample title and text filled in.
std::string fillPreview(std::string_view bodyHtml);

}  // namespace tml::reader
