#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tml::text {

// Every line break (CR LF, lone CR, lone LF) becomes CR LF, and non-empty text
// ends with CR LF. Works on bytes, so it serves GBK and UTF-8 alike.
std::string normaliseLines(std::string_view text);

// Reads a GBK text file as it is stored, normalised by normaliseLines.
// A missing file or any read failure yields the empty text.
std::string readtxt(const std::filesystem::path& path);

// readtxt appended to out, without building the text on its own first. False
// (and out unchanged) when the file cannot be read.
bool appendReadtxt(const std::filesystem::path& path, std::string& out);

// The chapter character count over GBK bytes: space and bytes below 32 count
// nothing, 33..126 count one, every byte above 126 adds a half (rounded down
// at the end).
long long zishutj(std::string_view gbk);

}  // namespace tml::text
