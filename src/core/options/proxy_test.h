#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>

#include "options/options_form.h"

namespace tml::options {

inline constexpr std::string_view kProxyTestSucceeded = "测试成功！";
inline constexpr std::string_view kProxyTestFailed = "测试失败！";

// "测试代理": fetches testUrl through the proxy as the dialog's fields give
// it now (not the stored options, and whether or not "启用代理" is ticked),
// with a 30-second read time-out. Succeeds when the page arrives and holds
// marker (as UTF-8 or in the local code page). A port that is not a number,
// an empty server or no test page fail: without a proxy to go through, a
// fetched page would prove nothing. cancel, when set meanwhile, ends the
// request at once (a failed test).
bool testProxy(const OptionsForm& form, std::string_view testUrl, std::string_view marker,
               int timeoutMs = 30000, const std::atomic<bool>* cancel = nullptr);

// The same with the test page and marker of config/install.ini
// (proxytesturl, proxytestmarker); returns the notice to show.
std::string_view testProxyNotice(const OptionsForm& form, const std::filesystem::path& installIni,
                                 const std::atomic<bool>* cancel = nullptr);

}  // namespace tml::options
