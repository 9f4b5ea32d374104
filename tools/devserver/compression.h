#pragma once

#include <string>
#include <string_view>

namespace tml::devserver {

// Site pages are compressed the way a web server does for pages it makes per
// request: brotli at quality 5 or gzip at zlib's default level, whichever the
// client accepts (brotli first). The HTTP library's own compression uses
// brotli's slowest quality, which costs milliseconds per page and would make
// every client benchmark a measurement of the server's encoder.

// "br", "gzip" or "" (send as it is) for an Accept-Encoding header; a coding
// listed with q=0 is refused.
std::string chooseEncoding(std::string_view acceptEncoding);

// body compressed with `encoding` ("br" or "gzip").
std::string compressBody(std::string_view body, std::string_view encoding);

}  // namespace tml::devserver
