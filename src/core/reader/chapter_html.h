#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tml::reader {

// stohtml: the content fragment for a chapter text (UTF-8, lines ended by
// CR LF as readtxt gives them). Every CR LF becomes a line break followed by a
// four-space paragraph indent, and a text longer than 4 bytes (in the local
// code page) that does not begin with "<img" gets the indent in front too.
//
// Chapter texts come from web pages, and the view runs with access to local
// files, so the text is never inserted as live markup: everything is escaped
// except the image tags the download worker writes (<img src="B\C\N.ext">,
// digits only, pointing into the book folder), a plain <br> or <p>, and
// character references such as &nbsp;.
std::string stohtml(std::string_view text);

// The body of the reading template with every "[[title]]" replaced by the
// (escaped) chapter name and every "[[content]]" by the content fragment.
// One pass over the template: a chapter name that itself reads "[[content]]"
// stays text.
std::string zjviewxxFill(std::string_view bodyHtml, std::string_view title, std::string_view contentHtml);

// The content fragment of a stored chapter file (GBK), empty for a missing
// or unreadable file.
std::string chapterContentHtml(const std::filesystem::path& chapterFile);

}  // namespace tml::reader
