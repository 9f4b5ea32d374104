/*
 * Creates and removes temporary test folders and reads files into strings. TempDir derives a name
 * from the process and a counter. TempProgramFolder adds the program's subfolders on top of it.
 * fixture reads from the folder given by TML_FIXTURES_DIR.
 */
#include "support/temp_dir.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tml::test {

namespace stdfs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  // The pid and a process-wide counter make each name unique within a run, e.g.
  // tomeloft-test-4242-0 and then tomeloft-test-4242-1.
  std::string name = "tomeloft-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  m_path = stdfs::temp_directory_path() / name;
  // Clears a folder left behind by an earlier process that had the same pid.
  stdfs::remove_all(m_path);
  stdfs::create_directories(m_path);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Restores the owner's full rights on the top folder in case a test removed them. Errors go to
  // ec, so the destructor never throws.
  stdfs::permissions(m_path, stdfs::perms::owner_all, stdfs::perm_options::add, ec);
  stdfs::remove_all(m_path, ec);
}

void TempDir::write(std::string_view rel, std::string_view bytes) const {
  stdfs::path p = m_path / rel;
  stdfs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string TempDir::read(std::string_view rel) const {
  std::ifstream in(m_path / rel, std::ios::binary);
  std::ostringstream s;
  // A missing file yields an empty string rather than an error.
  s << in.rdbuf();
  return s.str();
}

TempProgramFolder::TempProgramFolder() {
  for (const char* d : {"config", "db", "book", "skins"}) stdfs::create_directories(path() / d);
}

std::string fixture(std::string_view rel) {
  std::ifstream in(stdfs::path(TML_FIXTURES_DIR) / rel, std::ios::binary);
  // Unlike TempDir::read, a missing fixture throws, so a test cannot compare against silent empty
  // input.
  if (!in) throw std::runtime_error("missing fixture " + std::string(rel));
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace tml::test
