#include "skins/skin_list.h"

#include <vector>

#include "fs/atomic_file.h"
#include "text/codec.h"
#include "text/html.h"

namespace tml::skins {

namespace {

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

std::string marker(std::string_view fileName) { return "[skinname/" + std::string(fileName) + "]"; }

}  // namespace

std::optional<std::string> skinDownloadName(std::string_view downname) {
  const size_t slash = downname.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? downname : downname.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  // The folder's own files: a skin saved over one of them would replace the
  // list of installed skins or the page that shows it.
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "skin.txt" || lower == "skin.html" || lower == "del.gif") return std::nullopt;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '[' || c == ']' || c == '"' || c == '\'' || c == '<' || c == '>' ||
        c == '&')
      return std::nullopt;
  return std::string(name);
}

std::string skinListLine(std::string_view f, std::string_view p, std::string_view n) {
  const std::string preview = text::escapeHtml(p), name = text::escapeHtml(n);
  std::string line = "<DIV class=item><A href=\"about:blank?[act/uskin][skinname/";
  line += f;
  line += "]\"><IMG src=\"" + preview + "\" title=\"" + name + "\"></A><SPAN title=\"" + name +
          "\"><A href=\"about:blank?[act/sskin][skinname/";
  line += f;
  line += "]\"><img src=\"del.gif\"></A>" + name + "</SPAN></DIV>";
  return line;
}

std::string removeSkinLines(std::string_view listText, std::string_view fileName) {
  const std::string key = marker(fileName);
  std::string out;
  for (std::string_view line : lines(listText)) {
    if (line.empty() || line.find(key) != std::string_view::npos) continue;
    out += line;
    out += "\r\n";
  }
  return out;
}

std::string installSkinLine(std::string_view listText, std::string_view f, std::string_view p,
                            std::string_view n) {
  return skinListLine(f, p, n) + "\r\n" + removeSkinLines(listText, f);
}

std::string readSkinList(const std::filesystem::path& skinsDir) {
  std::string gbk;
  if (!fs::readFile(skinsDir / "skin.txt", gbk)) return {};
  return text::gbkToUtf8(gbk);
}

bool writeSkinList(const std::filesystem::path& skinsDir, std::string_view listText) {
  return !fs::writeFileAtomic(skinsDir / "skin.txt", text::utf8ToGbk(listText));
}

std::string_view skinDeleteRefusal(std::string_view fileName, std::string_view defaultskin) {
  return fileName == defaultskin ? kSkinInUseMessage : std::string_view();
}

std::string skinGalleryUrl(std::string_view serviceBaseUrl, std::string_view versionid) {
  std::string url(serviceBaseUrl);
  url += "tmlf_skin.php?tmlfv=";
  for (char c : versionid)
    if (c != '.') url += c;
  return url;
}

}  // namespace tml::skins
