/*
 * Recognises about:blank command links, reads an addbook command's parameters with geturlcansx,
 * and undoes percent escapes in a browser address for high bytes only.
 */
#include "reader/page_command.h"

#include <cctype>

#include "rules/rule_expr.h"

namespace tml::reader {

namespace {

// -1 for a non-hexadecimal character makes the escape checks below fail, so the '%' is copied as
// it is.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool isPageCommand(std::string_view address) {
  constexpr std::string_view kPrefix = "about:blank";
  // Only the first eleven characters are compared, so any query after the prefix is accepted.
  if (address.size() < kPrefix.size()) return false;
  for (std::size_t i = 0; i < kPrefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(address[i])) != kPrefix[i]) return false;
  }
  return true;
}

std::optional<AddBookRequest> urlactdo(std::string_view address) {
  if (rules::geturlcansx(address, "act") != "addbook") return std::nullopt;
  AddBookRequest request;
  request.category = rules::geturlcansx(address, "booktype");
  request.bookUrl = rules::geturlcansx(address, "bookurl");
  request.exactSearch = rules::geturlcansx(address, "yange") == "1";
  request.authorName = rules::geturlcansx(address, "authorname");
  request.bookName = rules::geturlcansx(address, "bookname");
  return request;
}

std::string decodeBrowserAddress(std::string_view address) {
  std::string out;
  out.reserve(address.size());
  for (std::size_t i = 0; i < address.size(); ++i) {
    // Needs two characters after the '%'; a short escape at the end is copied literally.
    if (address[i] == '%' && i + 2 < address.size()) {
      int hi = hexValue(address[i + 1]);
      int lo = hexValue(address[i + 2]);
      // hi >= 8 means a byte of 0x80 or above: "%E4" becomes that byte, while "%20" stays three
      // characters.
      if (hi >= 8 && lo >= 0) {
        out += char(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += address[i];
  }
  return out;
}

}  // namespace tml::reader
