#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tml::skins {

// The file name a downloaded skin is saved under: the last component of the
// name the gallery gives (after its last "/" or "\"). Nothing when that is
// empty, "." or "..", or holds a character that would break the skin list's
// command links ("[", "]", quotes, "<", ">", "&", control characters).
std::optional<std::string> skinDownloadName(std::string_view downname);

// One line of skins/skin.txt (UTF-8): the preview and two links that carry
// the skin's file name in the "uskin" (use) and "sskin" (delete) commands.
// The preview address and display name are escaped for HTML.
std::string skinListLine(std::string_view fileName, std::string_view previewUrl,
                         std::string_view displayName);

// The list text (UTF-8, CR LF lines) without the lines of fileName, and with
// empty lines folded away.
std::string removeSkinLines(std::string_view listText, std::string_view fileName);
// The list with the skin's line on top and any older line of it removed.
std::string installSkinLine(std::string_view listText, std::string_view fileName, std::string_view previewUrl,
                            std::string_view displayName);

// skins/skin.txt of a program folder, read as UTF-8 (empty when missing) and
// written atomically in the local code page.
std::string readSkinList(const std::filesystem::path& skinsDir);
bool writeSkinList(const std::filesystem::path& skinsDir, std::string_view listText);

// Why deleting a skin from the list is refused: the skin in use cannot be
// deleted. Empty when it may be deleted (after the question "确实删除该皮肤？").
std::string_view skinDeleteRefusal(std::string_view fileName, std::string_view defaultskin);

inline constexpr std::string_view kSkinInUseMessage = "正在使用中的皮肤不可以删除!";
inline constexpr std::string_view kSkinDeleteQuestion = "确实删除该皮肤？";
inline constexpr std::string_view kSkinDownloadFailed = "下载失败!";

// The gallery page of the service for this program version ("1.00" -> "100").
std::string skinGalleryUrl(std::string_view serviceBaseUrl, std::string_view versionid);

}  // namespace tml::skins
