#include "update/program_file.h"

#include <sys/stat.h>

#include "app/service_address.h"

namespace tml::update {
namespace {

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = s[s.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// ".so" or ".so." followed by a version such as "1.2".
bool isSharedObjectName(std::string_view name) {
  if (endsWithNoCase(name, ".so")) return true;
  const auto so = name.rfind(".so.");
  if (so == std::string_view::npos) return false;
  for (char c : name.substr(so + 4)) {
    if ((c < '0' || c > '9') && c != '.') return false;
  }
  return true;
}

bool isExecutableFile(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

}  // namespace

std::optional<std::filesystem::path> installPath(const std::filesystem::path& root, std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  std::string rel(name);
  for (char& c : rel) {
    if (c == '\\') c = '/';
  }
  if (rel.front() == '/' || rel.back() == '/') return std::nullopt;
  if (rel.size() >= 2 && rel[1] == ':') return std::nullopt;
  std::filesystem::path out = root;
  std::size_t pos = 0;
  while (pos <= rel.size()) {
    auto slash = rel.find('/', pos);
    if (slash == std::string::npos) slash = rel.size();
    const std::string_view part = std::string_view(rel).substr(pos, slash - pos);
    if (part == "." || part == "..") return std::nullopt;
    if (!part.empty()) out /= std::string(part);
    pos = slash + 1;
  }
  // A folder inside the program folder may be a link to elsewhere; the
  // nearest existing folder of the target must still lie inside the root.
  std::error_code ec;
  const auto realRoot = std::filesystem::weakly_canonical(root, ec);
  if (ec) return std::nullopt;
  const auto realParent = std::filesystem::weakly_canonical(out.parent_path(), ec);
  if (ec) return std::nullopt;
  auto r = realRoot.begin();
  auto p = realParent.begin();
  for (; r != realRoot.end(); ++r, ++p) {
    if (r->empty() && std::next(r) == realRoot.end()) break;  // a trailing "/" of the root
    if (p == realParent.end() || *p != *r) return std::nullopt;
  }
  // The target itself must not be a link: renaming over it would replace
  // the link, but a reader of the old path would follow it elsewhere.
  if (std::filesystem::is_symlink(out, ec)) return std::nullopt;
  return out;
}

bool isProgramFile(std::string_view name, bool runAfterWrite, std::string_view bytes,
                   const std::filesystem::path& target) {
  if (runAfterWrite) return true;
  if (endsWithNoCase(name, ".exe") || endsWithNoCase(name, ".dll") || isSharedObjectName(name)) return true;
  if (bytes.starts_with("\x7f"
                        "ELF") ||
      bytes.starts_with("#!")) {
    return true;
  }
  return isExecutableFile(target);
}

std::optional<PublicKey> publisherKey(const std::filesystem::path& installIni) {
  const std::string text = app::installValue(installIni, "publisherkey");
  if (text.empty()) return std::nullopt;
  return parsePublicKey(text);
}

}  // namespace tml::update
