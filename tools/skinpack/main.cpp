// tomeloft-skinpack OUT DESCRIPTION PICTURE...
// Packs a skin file: the description (UTF-8 text) and the pictures in the
// given order. In the description "{offN}" and "{sizeN}" stand for the
// offset and size of picture N (from 0), so records need no hand counting.
// The result is read back and refused when it does not load completely.
#include <cstdio>
#include <string>
#include <vector>

#include "fs/atomic_file.h"
#include "skins/skin_file.h"

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tomeloft-skinpack OUT DESCRIPTION [PICTURE...]\n");
    return 2;
  }
  std::string description;
  if (!tml::fs::readFile(argv[2], description)) {
    std::fprintf(stderr, "tomeloft-skinpack: cannot read %s\n", argv[2]);
    return 1;
  }
  std::vector<std::string> pictures;
  for (int i = 3; i < argc; ++i) {
    std::string bytes;
    if (!tml::fs::readFile(argv[i], bytes)) {
      std::fprintf(stderr, "tomeloft-skinpack: cannot read %s\n", argv[i]);
      return 1;
    }
    pictures.push_back(std::move(bytes));
  }
  const auto offsets = tml::skins::pictureOffsets(pictures);
  for (size_t i = 0; i < pictures.size(); ++i) {
    replaceAll(description, "{off" + std::to_string(i) + "}", std::to_string(offsets[i]));
    replaceAll(description, "{size" + std::to_string(i) + "}", std::to_string(pictures[i].size()));
  }
  if (auto ec = tml::fs::writeFileAtomic(argv[1], tml::skins::buildSkinFile(description, pictures))) {
    std::fprintf(stderr, "tomeloft-skinpack: cannot write %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  const tml::skins::SkinLoad check = tml::skins::loadSkin(argv[1]);
  if (!check.complete() || !check.skin.main) {
    std::fprintf(stderr, "tomeloft-skinpack: %s does not read back: %s\n", argv[1],
                 check.complete() ? "no main record" : check.error.c_str());
    return 1;
  }
  return 0;
}
