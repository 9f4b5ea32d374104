#include "account/net_shelf.h"

#include "library/library_db.h"
#include "rules/regex.h"
#include "text/codec.h"

namespace tml::account {

std::optional<std::vector<NetBook>> parseStack(std::string_view gbkReply) {
  if (classifyReply(gbkReply) != ReplyKind::ok) return std::nullopt;
  static const auto pattern =
      rules::Regex::compile("<book><bn>(.*?)</bn><an>(.*?)</an><bt>(.*?)</bt><du>(.*?)</du></book>");
  const std::string text = text::gbkToUtf8(withoutLineBreaks(gbkReply));
  auto matches = pattern->findAll(text);
  if (!matches) return std::nullopt;
  std::vector<NetBook> books;
  books.reserve(matches->size());
  for (auto& m : *matches) {
    books.push_back(
        {std::move(m.groups[0]), std::move(m.groups[1]), std::move(m.groups[2]), std::move(m.groups[3])});
  }
  return books;
}

FormFields stackFields(const Account& account, const std::vector<NetBook>& books) {
  FormFields fields = credentialFields(account);
  for (std::size_t i = 0; i < books.size(); ++i) {
    const std::string n = std::to_string(i);
    fields.emplace_back("bookname" + n, books[i].bookName);
    fields.emplace_back("authorname" + n, books[i].authorName);
    fields.emplace_back("booktype" + n, books[i].typeName);
    fields.emplace_back("downurl" + n, books[i].muluUrl);
  }
  fields.emplace_back("upcount", std::to_string(books.size()));
  return fields;
}

std::optional<NetBook> netBookOf(library::LibraryDb& db, library::Id bookId) {
  auto book = db.book(bookId);
  if (!book || !*book) return std::nullopt;
  auto categories = db.categories();
  if (!categories) return std::nullopt;
  for (const auto& c : *categories) {
    if (c.typeId == (*book)->typeId)
      return NetBook{(*book)->bookName, (*book)->authorName, c.typeName, (*book)->muluUrl};
  }
  return std::nullopt;
}

std::optional<std::vector<NetBook>> localShelf(library::LibraryDb& db) {
  auto categories = db.categories();
  if (!categories) return std::nullopt;
  std::vector<NetBook> books;
  for (const auto& c : *categories) {
    auto inCategory = db.booksOfCategory(c.typeId);
    if (!inCategory) return std::nullopt;
    for (const auto& b : *inCategory) books.push_back({b.bookName, b.authorName, c.typeName, b.muluUrl});
  }
  return books;
}

bool isUploadable(const ShelfNode& node) { return node.kind == ShelfNode::Kind::book; }

ReplyKind uploadBooks(const ServiceEndpoint& endpoint, const Account& account,
                      const std::vector<NetBook>& books) {
  return postService(endpoint, "tmlf_bookstackadd.php", stackFields(account, books)).kind();
}

ReplyKind saveStack(const ServiceEndpoint& endpoint, const Account& account,
                    const std::vector<NetBook>& books) {
  return postService(endpoint, "tmlf_bookstacksave.php", stackFields(account, books)).kind();
}

ReplyKind clearStack(const ServiceEndpoint& endpoint, const Account& account) {
  return postService(endpoint, "tmlf_clearstack.php", credentialFields(account)).kind();
}

std::optional<std::vector<NetBook>> fetchStack(const ServiceEndpoint& endpoint, std::string_view userName) {
  const ServiceReply reply =
      postService(endpoint, "tmlf_getstack.php", {{"username", std::string(userName)}});
  if (!reply.answered()) return std::nullopt;
  return parseStack(reply.body);
}

DownstackCount addNetBooks(library::LibraryDb& db, const std::vector<NetBook>& books) {
  DownstackCount count;
  for (const auto& b : books) {
    const auto result = library::addBook(db, {b.bookName, b.authorName, b.muluUrl, b.typeName},
                                         library::CategoryPolicy::existingOnly);
    switch (result.outcome) {
      case library::AddBookOutcome::added:
        ++count.added;
        count.newBooks.push_back(result.bookId);
        break;
      case library::AddBookOutcome::duplicate:
        ++count.skipped;
        break;
      case library::AddBookOutcome::noCategory:
        ++count.noCategory;
        break;
      case library::AddBookOutcome::missingName:
      case library::AddBookOutcome::missingCategory:
      case library::AddBookOutcome::badAddress:
        ++count.unusable;
        break;
      case library::AddBookOutcome::failed:
        ++count.failed;
        break;
    }
  }
  return count;
}

}  // namespace tml::account
