#include "editing/text_convert.h"

#include <opencc/opencc.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "fs/atomic_file.h"
#include "library/book_files.h"
#include "rules/rule_expr.h"
#include "text/codec.h"
#include "text/readtxt.h"

namespace tml::editing {
namespace {

// One converter per table and thread: loading the tables is slow and an
// OpenCC handle is not meant to be shared between threads.
class Converter {
 public:
  explicit Converter(const char* config) {
    m_handle = opencc_open(config);
    if (m_handle == reinterpret_cast<opencc_t>(-1)) {
      const std::string inData = std::string("/usr/share/opencc/") + config;
      m_handle = opencc_open(inData.c_str());
    }
  }
  ~Converter() {
    if (ok()) opencc_close(m_handle);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return m_handle != reinterpret_cast<opencc_t>(-1); }

  std::string convert(std::string_view gbk) const {
    if (!ok() || gbk.empty()) return std::string(gbk);
    const std::string utf8 = text::gbkToUtf8(gbk);
    // OpenCC works on C strings and would end the text at its first NUL
    // byte (a UTF-16 file imported as GBK holds many): each piece between
    // them is converted on its own and the NULs are kept.
    std::string result;
    std::size_t from = 0;
    for (;;) {
      const std::size_t nul = std::min(utf8.find('\0', from), utf8.size());
      if (nul > from) {
        char* converted = opencc_convert_utf8(m_handle, utf8.data() + from, nul - from);
        if (!converted) return std::string(gbk);
        result += converted;
        opencc_convert_utf8_free(converted);
      }
      if (nul == utf8.size()) break;
      result += '\0';
      from = nul + 1;
    }
    return text::utf8ToGbk(result);
  }

 private:
  opencc_t m_handle;
};

const Converter& converter(bool toTraditional) {
  thread_local Converter s2t("s2t.json");
  thread_local Converter t2s("t2s.json");
  return toTraditional ? s2t : t2s;
}

}  // namespace

std::string GBChs2Cht(std::string_view gbk) { return converter(true).convert(gbk); }
std::string GBCht2Chs(std::string_view gbk) { return converter(false).convert(gbk); }

std::string convertText(Bianma mode, std::string_view gbk) {
  switch (mode) {
    case Bianma::ToTraditional:
      return GBChs2Cht(gbk);
    case Bianma::ToSimplified:
      return GBCht2Chs(gbk);
    case Bianma::FromCharRefs:
      return rules::sun(gbk);
  }
  return std::string(gbk);
}

std::size_t bianma(Bianma mode, const fs::AppPaths& paths, library::Id bookId,
                   const std::vector<library::Id>& zhangjieIds) {
  std::size_t rewritten = 0;
  for (const auto id : zhangjieIds) {
    const auto file = library::chapterTextPath(paths, bookId, id);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    // A file that cannot be read is left alone rather than emptied.
    std::string stored;
    if (!text::appendReadtxt(file, stored)) continue;
    const std::string converted = text::normaliseLines(convertText(mode, stored));
    if (!fs::writeFileAtomic(file, converted)) ++rewritten;
  }
  return rewritten;
}

}  // namespace tml::editing
