#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "library/library_db.h"
#include "library/schema_sql.h"

namespace tml::library {
namespace {

bool syncFile(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

bool createLibraryFile(const std::filesystem::path& file, std::string* error) {
  auto failed = [&](std::string why) {
    if (error) *error = file.string() + ": " + std::move(why);
    return false;
  };
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) return failed("already exists");
  // Built beside the target and linked into place, so the library appears
  // complete or not at all and an existing file is never replaced.
  const std::filesystem::path tmp = file.string() + ".new-" + std::to_string(::getpid());
  auto removeTmp = [&] {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      std::filesystem::remove(tmp.string() + suffix, ec);
  };
  removeTmp();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::string why;
  if (rc == SQLITE_OK) {
    // No syncing statement by statement: the finished file is synced once
    // below, before it is linked into place.
    const std::string schema = "PRAGMA synchronous = OFF;\n" + std::string(kSchemaSql);
    char* msg = nullptr;
    rc = sqlite3_exec(db, schema.c_str(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) why = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
  } else {
    why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  }
  // Closing the last connection checkpoints the WAL into the file and removes it.
  if (sqlite3_close(db) != SQLITE_OK && why.empty()) why = "cannot close the new library";
  if (!why.empty()) {
    removeTmp();
    return failed(why);
  }
  if (!syncFile(tmp)) {
    why = std::strerror(errno);
    removeTmp();
    return failed(why);
  }
  if (::link(tmp.c_str(), file.c_str()) != 0) {
    why = std::strerror(errno);
    removeTmp();
    return failed(why);
  }
  removeTmp();
  syncFile(file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path());
  return true;
}

}  // namespace tml::library
