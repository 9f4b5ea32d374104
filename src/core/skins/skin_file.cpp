#include "skins/skin_file.h"

#include <charconv>
#include <fstream>
#include <system_error>

#include "text/codec.h"

namespace tml::skins {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<int> fieldNumber(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  }
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool startsWithTag(std::string_view text, size_t at, char letter) {
  if (at + 3 > text.size()) return false;
  return text[at] == '[' && (text[at + 1] | 0x20) == (letter | 0x20) && text[at + 2] == '/';
}

struct Record {
  std::vector<std::string_view> fields;
};

// Every record "[X/" f1 "," ... fN "]" in the text, as a global match of
// \[X/([^,\]]*),...\] would find them: a field holds neither "," nor "]", so
// a record either matches at its "[" or not at all, and the search goes on
// after the end of each match. A "[" before the first separator of a failed
// record sees the same separators and fails the same way, so the search goes
// on from that separator: a hostile text costs one pass, not one per "[".
std::vector<Record> findRecords(std::string_view text, char letter, size_t fieldCount) {
  std::vector<Record> records;
  size_t at = 0;
  while (at < text.size()) {
    size_t start = text.find('[', at);
    if (start == std::string_view::npos) break;
    if (!startsWithTag(text, start, letter)) {
      at = start + 1;
      continue;
    }
    Record rec;
    size_t pos = start + 3;
    bool matched = false;
    size_t firstStop = std::string_view::npos;
    while (pos <= text.size()) {
      size_t stop = text.find_first_of(",]", pos);
      if (stop == std::string_view::npos) break;
      if (firstStop == std::string_view::npos) firstStop = stop;
      rec.fields.push_back(text.substr(pos, stop - pos));
      bool last = rec.fields.size() == fieldCount;
      if (text[stop] == ']') {
        matched = last;
        pos = stop + 1;
        break;
      }
      if (last) break;  // a comma where the closing bracket belongs
      pos = stop + 1;
    }
    if (matched) {
      records.push_back(std::move(rec));
      at = pos;
    } else if (firstStop == std::string_view::npos) {
      break;  // no separator is left for any later record
    } else {
      at = firstStop;
    }
  }
  return records;
}

class RecordReader {
 public:
  RecordReader(const Record& rec, std::string& error, std::string_view what)
      : m_rec(rec), m_error(error), m_what(what) {}

  std::optional<int> number(size_t field) {
    auto v = fieldNumber(m_rec.fields[field - 1]);
    if (!v && m_error.empty())
      m_error = std::string(m_what) + "的第" + std::to_string(field) + "项不是数字：" +
                std::string(trimmed(m_rec.fields[field - 1]));
    return v;
  }
  std::string_view text(size_t field) const { return m_rec.fields[field - 1]; }

 private:
  const Record& m_rec;
  std::string& m_error;
  std::string_view m_what;
};

std::optional<ElementGeometry> geometry(RecordReader& r, size_t first) {
  auto top = r.number(first), bottom = r.number(first + 1), height = r.number(first + 2);
  auto left = r.number(first + 3), right = r.number(first + 4), width = r.number(first + 5);
  if (!top || !bottom || !height || !left || !right || !width) return std::nullopt;
  return ElementGeometry{*top, *bottom, *height, *left, *right, *width};
}

std::optional<PictureRange> pictureRange(int offset, int size, std::uint64_t dataStart,
                                         std::uint64_t fileSize, std::string& error, std::string_view what) {
  const std::uint64_t dataSize = fileSize > dataStart ? fileSize - dataStart : 0;
  if (offset < 0 || size < 0 || static_cast<std::uint64_t>(offset) > dataSize ||
      static_cast<std::uint64_t>(size) > dataSize - static_cast<std::uint64_t>(offset)) {
    error = std::string(what) + "的图片超出文件末尾（位置 " + std::to_string(offset) + "，长度 " +
            std::to_string(size) + "，数据区 " + std::to_string(dataSize) + " 字节）";
    return std::nullopt;
  }
  return PictureRange{dataStart + static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(size)};
}

template <typename E>
E enumOrFirst(std::optional<int> v, int count) {
  return (v && *v >= 0 && *v < count) ? static_cast<E>(*v) : static_cast<E>(0);
}

}  // namespace

Rgb parseSkinColour(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  auto pair = [&](size_t i) -> std::uint8_t {
    if (i + 2 > text.size()) return 0;
    int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
    return (hi < 0 || lo < 0) ? 0 : static_cast<std::uint8_t>(hi * 16 + lo);
  };
  return Rgb{pair(0), pair(2), pair(4)};
}

SkinLoad parseSkinDescription(std::string_view description, std::uint64_t dataStart, std::uint64_t fileSize) {
  std::string flat;
  flat.reserve(description.size());
  for (char c : description)
    if (c != '\r' && c != '\n') flat.push_back(c);

  SkinLoad out;
  std::string& error = out.error;

  if (auto mains = findRecords(flat, 'M', 6); !mains.empty()) {
    RecordReader r(mains.front(), error, "主记录");
    auto top = r.number(1), bottom = r.number(2), left = r.number(3), right = r.number(4);
    if (!top || !bottom || !left || !right) return out;
    out.skin.main =
        MainRecord{*top, *bottom, *left, *right, parseSkinColour(r.text(5)), parseSkinColour(r.text(6))};
  }

  const auto backgrounds = findRecords(flat, 'B', 13);
  for (size_t i = 0; i < backgrounds.size(); ++i) {
    const std::string what = "背景记录 " + std::to_string(i + 1);
    RecordReader r(backgrounds[i], error, what);
    Background bg;
    auto mode = r.number(1);
    if (!mode) return out;
    bg.mode = *mode;
    bg.gradientStart = parseSkinColour(r.text(2));
    bg.gradientEnd = parseSkinColour(r.text(3));
    auto direction = r.number(4);
    if (!direction) return out;
    bg.direction = enumOrFirst<GradientDirection>(direction, 10);
    auto geo = geometry(r, 5);
    if (!geo) return out;
    bg.geometry = *geo;
    auto placement = r.number(11), offset = r.number(12), size = r.number(13);
    if (!placement || !offset || !size) return out;
    bg.placement = enumOrFirst<PicturePlacement>(placement, 5);
    if (*size != 0) {
      bg.picture = pictureRange(*offset, *size, dataStart, fileSize, error, what);
      if (!bg.picture) return out;
    }
    out.skin.backgrounds.push_back(bg);
  }

  const auto pictures = findRecords(flat, 'P', 10);
  for (size_t i = 0; i < pictures.size(); ++i) {
    const std::string what = "图片记录 " + std::to_string(i + 1);
    RecordReader r(pictures[i], error, what);
    Picture pic;
    auto mode = r.number(1);
    if (!mode) return out;
    pic.mode = *mode;
    pic.stretch = trimmed(r.text(2)) == "1";
    auto geo = geometry(r, 3);
    if (!geo) return out;
    pic.geometry = *geo;
    auto offset = r.number(9), size = r.number(10);
    if (!offset || !size) return out;
    auto range = pictureRange(*offset, *size, dataStart, fileSize, error, what);
    if (!range) return out;
    pic.picture = *range;
    out.skin.pictures.push_back(pic);
  }
  return out;
}

SkinLoad loadSkin(const std::filesystem::path& file) {
  SkinLoad out;
  std::ifstream in(file, std::ios::binary);
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (!in || ec) {
    out.error = "皮肤文件无法打开";
    return out;
  }
  if (size > kMaxSkinFileBytes) {
    out.error = "皮肤文件过大（" + std::to_string(size) + " 字节）";
    return out;
  }
  unsigned char head[4];
  if (size < 4 || !in.read(reinterpret_cast<char*>(head), 4)) {
    out.error = "皮肤文件过短，缺少说明长度";
    return out;
  }
  const std::int32_t length = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(head[0]) | static_cast<std::uint32_t>(head[1]) << 8 |
      static_cast<std::uint32_t>(head[2]) << 16 | static_cast<std::uint32_t>(head[3]) << 24);
  // The length is checked against the real size before anything is allocated.
  if (length < 0 || static_cast<std::uint64_t>(length) > size - 4) {
    out.error = "皮肤文件的说明长度无效（" + std::to_string(length) + "，文件只有 " + std::to_string(size) +
                " 字节）";
    return out;
  }
  std::string gbk(static_cast<size_t>(length), '\0');
  if (length > 0 && !in.read(gbk.data(), length)) {
    out.error = "皮肤文件读取失败";
    return out;
  }
  return parseSkinDescription(text::gbkToUtf8(gbk), 4 + static_cast<std::uint64_t>(length), size);
}

std::optional<std::string> readPicture(const std::filesystem::path& file, const PictureRange& range) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || range.offset > size || range.size > size - range.offset || range.size > kMaxSkinFileBytes)
    return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<size_t>(range.size), '\0');
  in.seekg(static_cast<std::streamoff>(range.offset));
  if (range.size > 0 && !in.read(bytes.data(), static_cast<std::streamsize>(range.size))) return std::nullopt;
  return bytes;
}

std::vector<std::uint64_t> pictureOffsets(const std::vector<std::string>& pictures) {
  std::vector<std::uint64_t> offsets;
  std::uint64_t at = 0;
  for (const auto& p : pictures) {
    offsets.push_back(at);
    at += p.size();
  }
  return offsets;
}

std::string buildSkinFile(std::string_view descriptionUtf8, const std::vector<std::string>& pictures) {
  const std::string gbk = text::utf8ToGbk(descriptionUtf8);
  const auto length = static_cast<std::uint32_t>(gbk.size());
  std::string out;
  out.push_back(static_cast<char>(length & 0xFF));
  out.push_back(static_cast<char>((length >> 8) & 0xFF));
  out.push_back(static_cast<char>((length >> 16) & 0xFF));
  out.push_back(static_cast<char>((length >> 24) & 0xFF));
  out += gbk;
  for (const auto& p : pictures) out += p;
  return out;
}

}  // namespace tml::skins
