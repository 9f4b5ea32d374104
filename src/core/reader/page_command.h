#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tml::reader {

// A link of the form about:blank?[act/command][name/value]... with which a
// page in the browser gives the program a command. The prefix is compared
// without regard to case.
bool isPageCommand(std::string_view address);

// What an addbook command hands to the add-book dialog.
struct AddBookRequest {
  std::string bookName;      // bookname
  std::string authorName;    // authorname
  bool exactSearch = false;  // yange "1": the switch "准确搜索"
  std::string bookUrl;       // bookurl: the table-of-contents address
  std::string category;      // booktype: the category to preselect
};

// urlactdo: the add-book request of a PageCommand, or nothing when act is not
// "addbook" (any other command, or none, does nothing).
std::optional<AddBookRequest> urlactdo(std::string_view address);

// The browser hands addresses over percent-encoded; Chinese values must reach
// the bracket reader as text. Decodes the escapes of bytes above 0x7F (UTF-8
// sequences) and leaves ASCII escapes such as "%20" for geturlcansx, which
// gives them their own meaning.
std::string decodeBrowserAddress(std::string_view address);

}  // namespace tml::reader
