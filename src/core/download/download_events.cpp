#include "download/download_events.h"

#include "download/host_failures.h"

namespace tml::download {

namespace status {
std::string chapter(const std::string& zhangjieName) { return "更新章节 " + zhangjieName + "..."; }
std::string notStored(const std::string& zhangjieName, const char* reason) {
  return "章节 " + zhangjieName + " 未保存：" + reason;
}
std::string softBlocked(const std::string& zhangjieName) { return "疑似被限流：" + zhangjieName; }
std::string book(const std::string& bookName) { return "更新小说 " + bookName; }
std::string hostGivenUp(const std::string& host) {
  return "站点 " + host + " 连续 " + std::to_string(HostFailures::kGiveUpAfter) +
         " 次没有响应，本次跳过该站点的其余章节";
}
}  // namespace status

}  // namespace tml::download
