#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/account.h"
#include "account/service_request.h"
#include "library/add_book.h"
#include "library/library_types.h"
#include "library/notices.h"

namespace tml::library {
class LibraryDb;
}

namespace tml::account {

// One entry of the network shelf: what is needed to add the book again.
struct NetBook {
  std::string bookName;
  std::string authorName;
  std::string typeName;
  std::string muluUrl;

  friend bool operator==(const NetBook&, const NetBook&) = default;
};

inline constexpr std::string_view kNoBookSelected = library::kNoBookSelected;
inline constexpr std::string_view kUploadFailed = "上传失败!";
inline constexpr std::string_view kUploadDone = "上传成功！是否访问网络书架？";
inline constexpr std::string_view kOperationFailed = "操作失败!";
inline constexpr std::string_view kOperationDone = "操作成功！是否访问网络书架？";
inline constexpr std::string_view kClearConfirm = "确实要清空？";
inline constexpr std::string_view kSaveDone = "保存成功!";
inline constexpr std::string_view kSaveFailed = "保存失败!";

// The <book> records of a tmlf_getstack.php reply (GBK bytes), CR and LF
// removed first; texts as the reply holds them, turned into UTF-8. nullopt
// when the reply lacks "<ok>" (or matching gave up).
std::optional<std::vector<NetBook>> parseStack(std::string_view gbkReply);

// The request of tmlf_bookstackadd.php and tmlf_bookstacksave.php: the
// login, then bookname<i>, authorname<i>, booktype<i>, downurl<i> per entry
// from 0, then upcount.
FormFields stackFields(const Account& account, const std::vector<NetBook>& books);

// A node of the bookshelf tree as the commands see it.
struct ShelfNode {
  enum class Kind { none, category, book };
  Kind kind = Kind::none;
  library::Id id = 0;
};

// The entry a local book contributes: its name and author as the library
// holds them (never the tree text with its unread count), its category's
// name and its table-of-contents address. nullopt when the book or its
// category cannot be read.
std::optional<NetBook> netBookOf(library::LibraryDb& db, library::Id bookId);

// Every book of the local shelf in tree order: category by category, books
// in their order. nullopt when the library cannot be read.
std::optional<std::vector<NetBook>> localShelf(library::LibraryDb& db);

// upbook: only a book node can be uploaded; anything else is answered by
// kNoBookSelected before any login is asked for.
bool isUploadable(const ShelfNode& node);

// upbook_do / upbookall / "保存": ok → success, loginFail → the login
// convention, failed → the failure message.
ReplyKind uploadBooks(const ServiceEndpoint& endpoint, const Account& account,
                      const std::vector<NetBook>& books);
ReplyKind saveStack(const ServiceEndpoint& endpoint, const Account& account,
                    const std::vector<NetBook>& books);
ReplyKind clearStack(const ServiceEndpoint& endpoint, const Account& account);

// tmlf_getstack.php with the user name only; nullopt on any failure.
std::optional<std::vector<NetBook>> fetchStack(const ServiceEndpoint& endpoint, std::string_view userName);

struct DownstackCount {
  int added = 0;
  int skipped = 0;                    // already in the library
  int noCategory = 0;                 // the category is not on the local shelf
  int unusable = 0;                   // no name, no category or not a web address
  int failed = 0;                     // a statement failed
  std::vector<library::Id> newBooks;  // in the order added, for the download worker
};

// newbook_do for each entry in order (downstack, "下载", "下载全部"): an entry
// already in the library is skipped silently, one whose category does not
// exist locally is not added.
DownstackCount addNetBooks(library::LibraryDb& db, const std::vector<NetBook>& books);

}  // namespace tml::account
