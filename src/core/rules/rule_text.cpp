#include "rules/char_code.h"
#include "rules/gbk_text.h"
#include "rules/regex.h"
#include "rules/rule_expr.h"
#include "text/codec.h"

#include <string>

namespace tml::rules {

namespace {

// Every occurrence of from, left to right, without rescanning inserted text.
void replaceBytes(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t done = 0;
  for (std::size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, done)) {
    out.append(text, done, hit - done);
    out.append(to);
    done = hit + from.size();
  }
  if (done == 0) return;
  out.append(text, done, std::string::npos);
  text = std::move(out);
}

}  // namespace

std::string sun(std::string_view text) {
  std::string out(text);
  gbkReplaceAll(out, "&ldquo;", "\xA1\xB0");
  gbkReplaceAll(out, "&rdquo;", "\xA1\xB1");
  if (out.find("&#") == std::string::npos) return out;

  static constexpr std::string_view kReference = "&#([^&]{1,5});";
  auto regex = Regex::compile(kReference);
  if (!regex) return out;
  auto found = regex->findAll(text::gbkToUtf8(out));
  if (!found) return out;
  for (const RegexMatch& m : *found) {
    auto decoded = fromCharCode(m.groups[0]);
    if (!decoded) continue;
    gbkReplaceAll(out, text::utf8ToGbk(m.value), text::utf8ToGbk(*decoded));
  }
  return out;
}

std::string getpt(std::string_view bytes) {
  struct Signature {
    unsigned char first, second;
    const char* extension;
  };
  static constexpr Signature kSignatures[] = {
      {0x42, 0x4D, ".bmp"}, {0xFF, 0xD8, ".jpg"}, {0x47, 0x49, ".gif"},
      {0x0A, 0x05, ".pcx"}, {0x89, 0x50, ".png"}, {0x38, 0x42, ".psd"},
      {0x59, 0xA6, ".ras"}, {0x01, 0xDA, ".sgi"}, {0x49, 0x49, ".tif"},
  };
  if (bytes.size() >= 2) {
    auto a = static_cast<unsigned char>(bytes[0]);
    auto b = static_cast<unsigned char>(bytes[1]);
    for (const Signature& s : kSignatures)
      if (s.first == a && s.second == b) return s.extension;
  }
  return ".jpg";
}

std::string getmarkstr(std::string_view text) {
  std::string halved = gbkReplaced(text, "  ", " ");
  // Tabs and ideographic spaces (GBK A1 A1) go in one pass, so removing one
  // never joins bytes into another.
  std::string out;
  out.reserve(halved.size());
  for (std::size_t i = 0; i < halved.size();) {
    std::size_t len = gbkCharLength(halved, i);
    bool drop = (len == 1 && halved[i] == '\t') || (len == 2 && halved.compare(i, 2, "\xA1\xA1") == 0);
    if (!drop) out.append(halved, i, len);
    i += len;
  }
  while (gbkReplaceAll(out, "\r\n\r\n", "\r\n")) {
  }
  return out;
}

std::string geturlcans(std::string_view address, std::string_view name) {
  std::size_t at = std::string_view::npos;
  std::size_t keyLength = name.size() + 2;
  for (char lead : {'?', '&'}) {
    std::string key = std::string(1, lead) + std::string(name) + "=";
    at = address.find(key);
    if (at != std::string_view::npos) break;
  }
  if (at == std::string_view::npos) return {};
  std::string_view value = address.substr(at + keyLength);
  return std::string(value.substr(0, value.find('&')));
}

std::string geturlcansx(std::string_view address, std::string_view name) {
  // UTF-8 never has an ASCII byte inside a multi-byte character, so plain byte
  // search finds "[", "]" and the escapes exactly; a GBK walk would pair the
  // bytes of a UTF-8 character wrongly and swallow a following "@" or "]".
  std::string key = "[" + std::string(name) + "/";
  std::size_t at = address.find(key);
  if (at == std::string_view::npos) return {};
  std::string_view value = address.substr(at + key.size());
  std::string out(value.substr(0, value.find(']')));
  replaceBytes(out, "%20", " ");
  replaceBytes(out, "$@", "[");
  replaceBytes(out, "@$", "]");
  return out;
}

}  // namespace tml::rules
