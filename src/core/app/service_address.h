#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tml::app {

// Only web addresses leave the program for the default browser; any other
// text (file:, javascript:, a bare path...) is ignored.
bool isBrowsableAddress(std::string_view address);

// A value of config/install.ini ([install] section); empty when the file or
// key is missing.
std::string installValue(const std::filesystem::path& installIni, std::string_view key);

// The service base URL from install.ini, always ending in "/" (empty when
// the installation names none).
std::string serviceBaseUrl(const std::filesystem::path& installIni);

// Service pages opened by the program, appended to the base URL.
inline constexpr std::string_view kBookWebPage = "tomeloft/tmlf_bookweb.php";
inline constexpr std::string_view kFeedbackPage = "forum.php";
inline constexpr std::string_view kGuidePage = "forum.php?mod=forumdisplay&fid=38";
inline constexpr std::string_view kSpeechPage = "forum.php?mod=viewthread&tid=5&extra=";

}  // namespace tml::app
