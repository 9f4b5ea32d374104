#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tml::rules {

// The rule pack db/bookset.dat: blocks of GBK text, each a 4-byte signed
// little-endian length L followed by L bytes, one after another to the end of
// the file. Block 0 holds the search rules, block 1 the site rules.
inline constexpr int kSearchRulesBlock = 0;
inline constexpr int kSiteRulesBlock = 1;

// The raw bytes of block n of a pack held in memory, or nothing when the pack
// does not contain that block whole (too short, a negative length, a length
// that runs past the end). Lengths are checked against the bytes present
// before anything is allocated, so a garbage length costs nothing.
std::optional<std::string> packBlock(std::string_view pack, int n);

// Same, read from a file with seeks: only block n's bytes are loaded.
std::optional<std::string> readPackBlock(const std::filesystem::path& packFile, int n);

// getsetstr: the text of block n with its line breaks normalised to CR LF
// (and a final CR LF unless empty). Empty text when the file is missing or
// does not hold the block whole. The text is parsed in memory; no temporary
// file is involved.
std::string getsetstr(const std::filesystem::path& packFile, int n);

// A pack made of the given blocks in order.
std::string buildPack(const std::vector<std::string>& blocks);

// Every block of a pack. Fails (with a one-line reason in *error) unless the
// bytes are exactly a sequence of complete blocks; tools use it to list and
// extract packs, and the update uses it to refuse a broken download.
std::optional<std::vector<std::string>> splitPack(std::string_view pack, std::string* error = nullptr);

}  // namespace tml::rules
