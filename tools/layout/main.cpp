// tomeloft-layout SKELETON_DIR DEST_DIR
// Lays out a complete program folder: the skeleton's files (existing ones are
// kept) and an empty library db/book.dat when there is none yet.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "fs/app_paths.h"
#include "library/library_db.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tomeloft-layout SKELETON_DIR DEST_DIR\n");
    return 2;
  }
  const std::filesystem::path skeleton = argv[1];
  const tml::fs::AppPaths dest{argv[2]};
  std::string error;
  if (!tml::fs::seedProgramFolder(skeleton, dest.root(), &error)) {
    std::fprintf(stderr, "tomeloft-layout: cannot lay out %s: %s\n", dest.root().c_str(), error.c_str());
    return 1;
  }
  std::error_code ec;
  const std::filesystem::path library = dest.libraryFile();
  if (!std::filesystem::exists(library, ec)) {
    if (!tml::library::createLibraryFile(library, &error)) {
      std::fprintf(stderr, "tomeloft-layout: cannot create the library: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
