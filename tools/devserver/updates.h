#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace tml::devserver {

// The service's update scripts over a folder that a test or the demo fills:
//
//   list.txt     line 1: the newest program version ("1.10"); then one line
//                per file record: name TAB type [TAB path], path relative to
//                the folder (the name when left out)
//   updater.txt  version TAB path of the newest updater
//   any files, with their minisign signatures beside them (<file>.minisig)
//
// tmlf_checkup.php answers "[up]" and tmlf_checkupxx.php the update list
// while the asking version (without dots) is lower than list.txt's;
// tmlf_update.php offers the updater while upv is lower than updater.txt's
// version. Files are served under <service>/updates/<path>; with a delay,
// each 16 KiB of a file waits that long, so a download can be watched.
// The folder is read at every request.
class Updates {
 public:
  Updates(std::filesystem::path dir, std::string serviceUrl, int chunkDelayMs);

  std::string checkupReply(std::string_view tmlfv) const;
  std::string listReply(std::string_view tmlfv) const;
  std::string updaterReply(std::string_view upv) const;
  std::string fileUrl(std::string_view path) const { return m_serviceUrl + "updates/" + std::string(path); }

  void install(httplib::Server& server) const;

 private:
  bool newerThan(std::string_view asked) const;

  std::filesystem::path m_dir;
  std::string m_serviceUrl;
  int m_chunkDelayMs;
};

}  // namespace tml::devserver
