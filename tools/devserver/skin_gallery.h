#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sites.h"

namespace httplib {
class Server;
}

namespace tml::devserver {

// The service's skin gallery, tmlf_skin.php: the shipped skins and one made
// here (a gradient-only skin, so the demo has a skin to get that the program
// folder does not already hold), each with a "下载使用" command link that the
// skin manager follows, and the files under /skins/. GBK, as the service
// sends its pages.
class SkinGallery {
 public:
  struct Offer {
    std::string file;     // the name it is downloaded as
    std::string preview;  // the preview picture's file
    std::string name;     // what the gallery and the skin list show
    std::string note;
  };

  explicit SkinGallery(const DevSites& sites);

  const std::vector<Offer>& offers() const { return m_offers; }
  std::string page() const;  // UTF-8
  // A file of the gallery (a skin or a preview); null when there is none.
  const std::string* file(const std::string& name) const;
  // The address the gallery's link downloads a skin from.
  std::string fileUrl(const std::string& name) const;

  void install(httplib::Server& server) const;

 private:
  const DevSites& m_sites;
  std::vector<Offer> m_offers;
  std::map<std::string, std::string, std::less<>> m_files;
};

}  // namespace tml::devserver
