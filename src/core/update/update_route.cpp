#include "update/update_route.h"

#include "fs/program_folder.h"

namespace tml::update {

UpdateRoute updateRoute(const std::filesystem::path& executableDir) {
  return fs::isPortableProgramDir(executableDir) ? UpdateRoute::updater : UpdateRoute::packageManager;
}

}  // namespace tml::update
