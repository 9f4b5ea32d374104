#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tml::skins {

// A colour read from "#RRGGBB"; a pair that is not hexadecimal counts as 0.
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
Rgb parseSkinColour(std::string_view text);

// Distances of an element from the window's edges and its own size, as the
// record gives them; which of them count depends on the placement mode.
struct ElementGeometry {
  int top = 0, bottom = 0, height = 0;
  int left = 0, right = 0, width = 0;
};

// The ten gradient directions of a background, in their stored order.
enum class GradientDirection {
  DiagonalUp,
  DiagonalDown,
  HorizontalEnd,
  HorizontalCentre,
  HorizontalBox,
  VerticalEnd,
  VerticalCentre,
  VerticalBox,
  SquareBox,
  BigSquareBox
};
// How a picture fills its element.
enum class PicturePlacement { Centre, Clip, Fill, Stretch, Tile };

// The bytes of a picture inside the data area (already checked to lie in it).
struct PictureRange {
  std::uint64_t offset = 0;  // from the start of the file
  std::uint64_t size = 0;
};

struct MainRecord {
  int topMargin = 0, bottomMargin = 0, leftMargin = 0, rightMargin = 0;
  Rgb textColour;
  Rgb frameColour;
};

struct Background {
  int mode = 0;  // placement mode; see placeElement
  Rgb gradientStart;
  Rgb gradientEnd;
  GradientDirection direction = GradientDirection::DiagonalUp;
  ElementGeometry geometry;
  PicturePlacement placement = PicturePlacement::Centre;
  std::optional<PictureRange> picture;  // none: the gradient only
};

struct Picture {
  int mode = 0;
  bool stretch = false;
  ElementGeometry geometry;
  PictureRange picture;
};

// What a skin file describes. Elements are applied backgrounds first, then
// pictures, each in file order; a later one covers an earlier one.
struct Skin {
  std::optional<MainRecord> main;
  std::vector<Background> backgrounds;
  std::vector<Picture> pictures;
};

struct SkinLoad {
  Skin skin;  // everything read before a failure, which the window applies
  // Empty when the whole file was read; otherwise why reading stopped
  // (Chinese, for a notice or the command line).
  std::string error;
  bool complete() const { return error.empty(); }
};

// Larger files are not skins; refusing them keeps a bogus file from being read
// into memory.
inline constexpr std::uint64_t kMaxSkinFileBytes = 64u << 20;

// The records of a description text (UTF-8, line breaks already removed or
// not: CR and LF are dropped first). fileSize is the size of the whole file
// and dataStart where its data area begins, so picture ranges can be checked.
// Reading stops at the first record whose numbers cannot be read or whose
// picture lies outside the data area.
SkinLoad parseSkinDescription(std::string_view description, std::uint64_t dataStart, std::uint64_t fileSize);

// Reads a skin file: a signed 32-bit little-endian length L, L bytes of GBK
// description text, then the data area. Only the description is read into
// memory; pictures are read on demand with readPicture.
SkinLoad loadSkin(const std::filesystem::path& file);

// The bytes of one picture, or nothing when the file no longer holds them.
std::optional<std::string> readPicture(const std::filesystem::path& file, const PictureRange& range);

// A skin file's bytes: the description (UTF-8, stored as GBK) and the
// pictures one after the other in the data area. Offsets of picture i within
// the data area are the sum of the sizes before it (see pictureOffsets).
std::string buildSkinFile(std::string_view descriptionUtf8, const std::vector<std::string>& pictures);
std::vector<std::uint64_t> pictureOffsets(const std::vector<std::string>& pictures);

}  // namespace tml::skins
