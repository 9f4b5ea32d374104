/*
 * Serves the dev server's account scripts from one folder per user below m_root, named by the hex
 * of the user name and holding name, password, shelf and searchset files. install registers the
 * HTTP handlers, and most of them are wrapped by withLogin, which decodes the GBK fields and
 * checks the password before the body runs. Every read and write of account files happens under
 * m_mutex. writeShelf does not lock, so its callers take the lock first. reply encodes every
 * answer back to GBK.
 */
#include "accounts.h"

#include <httplib.h>
#include <sodium.h>

#include <algorithm>
#include <charconv>

#include "fs/atomic_file.h"
#include "text/codec.h"

namespace tml::devserver {
namespace {

// Upper bound on upcount, so an upload cannot request an unbounded number of records.
constexpr std::size_t kMaxBooks = 10000;

// A form value as UTF-8 (the program sends GBK).
std::string field(const httplib::Request& req, const char* name) {
  return text::gbkToUtf8(req.get_param_value(name));
}

// Each byte becomes two hex digits, so "ab" gives "6162". Any name, even one with "/" or "..",
// therefore maps to one folder directly below m_root, and different names map to different
// folders.
std::string hexName(std::string_view name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : name) {
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
  }
  return out;
}

// Record texts are sent back as they are, so line breaks (the storage's
// separator) are dropped on the way in.
std::string oneLine(std::string s) {
  std::erase(s, '\r');
  std::erase(s, '\n');
  return s;
}

// Builds record i from the fields numbered i, e.g. bookname0, authorname0, booktype0 and downurl0
// when i is 0. A missing field leaves its tag empty.
std::string bookRecord(const httplib::Request& req, std::size_t i) {
  const std::string n = std::to_string(i);
  return "<book><bn>" + oneLine(field(req, ("bookname" + n).c_str())) + "</bn><an>" +
         oneLine(field(req, ("authorname" + n).c_str())) + "</an><bt>" +
         oneLine(field(req, ("booktype" + n).c_str())) + "</bt><du>" +
         oneLine(field(req, ("downurl" + n).c_str())) + "</du></book>";
}

// The entries of an upload; nullopt when upcount is not a count.
std::optional<std::vector<std::string>> uploadedBooks(const httplib::Request& req) {
  const std::string count = req.get_param_value("upcount");
  std::size_t n = 0;
  // from_chars must consume the whole count: "3" gives three records, while "3x", "-1", "" and
  // anything above kMaxBooks give nullopt.
  auto [p, ec] = std::from_chars(count.data(), count.data() + count.size(), n);
  if (ec != std::errc() || p != count.data() + count.size() || n > kMaxBooks) return std::nullopt;
  std::vector<std::string> books;
  for (std::size_t i = 0; i < n; ++i) books.push_back(bookRecord(req, i));
  return books;
}

void reply(httplib::Response& res, std::string_view utf8) {
  res.set_content(text::utf8ToGbk(utf8), "text/html; charset=gbk");
}

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t end = s.find('\n', start);
    if (end == std::string::npos) end = s.size();
    // Empty lines are skipped and a final newline adds nothing, so "a\n\nb\n" gives {"a","b"}.
    if (end > start) out.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

Accounts::Accounts(std::filesystem::path root) : m_root(std::move(root) / "accounts") {
  // libsodium must be initialised before crypto_pwhash can be used. Without that, no password
  // could ever be hashed or checked, so the process stops at once.
  if (sodium_init() < 0) std::abort();
}

std::filesystem::path Accounts::userDir(std::string_view name) const { return m_root / hexName(name); }

bool Accounts::registerUser(std::string_view name, std::string_view password, std::string* error) {
  auto fail = [error](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  if (name.empty() || password.empty()) return fail("empty name or password");
  char hash[crypto_pwhash_STRBYTES];
  // The hash is computed before the lock is taken, because the interactive limits make it costly
  // in time and memory and every other account request would wait on it.
  if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return fail("out of memory hashing the password");
  }
  std::lock_guard lock(m_mutex);
  const auto dir = userDir(name);
  std::error_code ec;
  // The password file marks an existing user. A folder holding only a name file, left by a failed
  // write, can be registered again.
  if (std::filesystem::exists(dir / "password", ec)) return fail("the user exists: " + std::string(name));
  std::filesystem::create_directories(dir, ec);
  if (!ec) ec = fs::writeFileAtomic(dir / "name", name);
  // The password file is written last, so a user exists only once both files are in place.
  if (!ec) ec = fs::writeFileAtomic(dir / "password", hash);
  if (ec) return fail(dir.string() + ": " + ec.message());
  return true;
}

bool Accounts::checkPassword(std::string_view name, std::string_view password) const {
  if (name.empty()) return false;
  std::string hash;
  {
    std::lock_guard lock(m_mutex);
    // An unknown user has no password file and fails here. Verification runs after the lock is
    // released.
    if (!fs::readFile(userDir(name) / "password", hash)) return false;
  }
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::vector<std::string> Accounts::shelf(std::string_view name) const {
  std::string stored;
  std::lock_guard lock(m_mutex);
  // A missing shelf file leaves stored empty, which gives an empty shelf.
  fs::readFile(userDir(name) / "shelf", stored);
  return lines(stored);
}

bool Accounts::writeShelf(std::string_view name, const std::vector<std::string>& records) {
  std::string stored;
  for (const auto& r : records) stored += r + "\n";
  // writeFileAtomic returns an error_code that is empty on success. The caller must already hold
  // m_mutex.
  return !fs::writeFileAtomic(userDir(name) / "shelf", stored);
}

void Accounts::install(httplib::Server& server) {
  // The scripts that receive the password answer "<loginfail>" for a wrong one.
  auto withLogin = [this](auto body) {
    return [this, body](const httplib::Request& req, httplib::Response& res) {
      const std::string name = field(req, "username");
      if (!checkPassword(name, field(req, "password"))) return reply(res, "<loginfail>");
      body(name, req, res);
    };
  };
  server.Post("/tmlf_login.php", withLogin([](const std::string&, const httplib::Request&,
                                              httplib::Response& res) { reply(res, "<ok>"); }));
  server.Post("/tmlf_bookstackadd.php",
              withLogin([this](const std::string& name, const httplib::Request& req, httplib::Response& res) {
                // The upload is parsed before locking. A bad upcount answers <fail> without
                // touching the shelf.
                auto books = uploadedBooks(req);
                if (!books) return reply(res, "<fail>");
                std::lock_guard lock(m_mutex);
                std::string stored;
                fs::readFile(userDir(name) / "shelf", stored);
                auto shelf = lines(stored);
                // An entry already on the shelf is not added twice.
                for (auto& b : *books) {
                  // Duplicates are judged by the whole record text. New records follow the
                  // existing ones in upload order, and a record repeated within one upload is
                  // added once.
                  if (std::find(shelf.begin(), shelf.end(), b) == shelf.end()) shelf.push_back(std::move(b));
                }
                reply(res, writeShelf(name, shelf) ? "<ok>" : "<fail>");
              }));
  server.Post("/tmlf_bookstacksave.php",
              withLogin([this](const std::string& name, const httplib::Request& req, httplib::Response& res) {
                auto books = uploadedBooks(req);
                if (!books) return reply(res, "<fail>");
                std::lock_guard lock(m_mutex);
                // Saving replaces the whole shelf with the upload, including an upload with an
                // upcount of 0.
                reply(res, writeShelf(name, *books) ? "<ok>" : "<fail>");
              }));
  server.Post("/tmlf_clearstack.php",
              withLogin([this](const std::string& name, const httplib::Request&, httplib::Response& res) {
                std::lock_guard lock(m_mutex);
                // An empty list writes an empty shelf file, which reads back as an empty shelf.
                reply(res, writeShelf(name, {}) ? "<ok>" : "<fail>");
              }));
  // Reading a shelf takes only the user name, with no password. An unknown user gets <fail>, and a
  // user without a shelf gets "<ok>" alone. shelf() takes the lock itself.
  server.Post("/tmlf_getstack.php", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string name = field(req, "username");
    std::error_code ec;
    if (name.empty() || !std::filesystem::exists(userDir(name) / "password", ec)) return reply(res, "<fail>");
    std::string out = "<ok>\r\n";
    // Records go out one per line with CRLF endings, after the <ok> line.
    for (const auto& r : shelf(name)) out += r + "\r\n";
    reply(res, out);
  });
  server.Post("/tmlf_searchsetsave.php",
              withLogin([this](const std::string& name, const httplib::Request& req, httplib::Response& res) {
                std::lock_guard lock(m_mutex);
                // The search set is stored as it was sent, after GBK decoding, with any line
                // breaks kept.
                const bool ok = !fs::writeFileAtomic(userDir(name) / "searchset", field(req, "searchset"));
                reply(res, ok ? "<ok>" : "<fail>");
              }));
  server.Post("/tmlf_getsearchset.php", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string name = field(req, "username");
    std::error_code ec;
    if (name.empty() || !std::filesystem::exists(userDir(name) / "password", ec)) return reply(res, "<fail>");
    std::string set;
    {
      std::lock_guard lock(m_mutex);
      fs::readFile(userDir(name) / "searchset", set);
    }
    // A user who never saved a search set gets an empty <searchset></searchset>.
    reply(res, "<ok><searchset>" + set + "</searchset>");
  });
  server.Post("/tmlf_register.php", [this](const httplib::Request& req, httplib::Response& res) {
    // The error text is not passed on, so any registration failure answers only <fail>.
    reply(res, registerUser(field(req, "username"), field(req, "password")) ? "<ok>" : "<fail>");
  });
  server.Get("/member.php", [](const httplib::Request& req, httplib::Response& res) {
    // Only ?mod=register serves the page; any other mod gets a 404 with no body.
    if (req.get_param_value("mod") != "register") {
      res.status = 404;
      return;
    }
    // The page itself is UTF-8, but accept-charset makes the browser post the form in GBK, which
    // field() expects.
    res.set_content(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>注册账号</title></head><body>"
        "<h1>注册墨舟阁账号</h1><form method=\"post\" action=\"tmlf_register.php\" accept-charset=\"gbk\">"
        "<p>用户：<input name=\"username\"></p><p>密码：<input name=\"password\" type=\"password\"></p>"
        "<p><button>注册</button></p></form></body></html>",
        "text/html; charset=utf-8");
  });
}

}  // namespace tml::devserver
