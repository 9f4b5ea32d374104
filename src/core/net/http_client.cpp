#include "net/http_client.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>

#include "net/form_encoding.h"
#include "text/web_address.h"

namespace tml::net {

namespace {

using Clock = std::chrono::steady_clock;

void ensureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Connections (and resolved names) kept per thread, so that a worker fetching
// many chapters from one host reuses its connection. Cookies are deliberately
// not shared: they stay with each request's own handle.
class ConnectionShare {
 public:
  ConnectionShare() : m_handle(curl_share_init()) {
    if (m_handle) {
      curl_share_setopt(m_handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
      curl_share_setopt(m_handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }
  }
  ~ConnectionShare() {
    if (m_handle) curl_share_cleanup(m_handle);
  }
  ConnectionShare(const ConnectionShare&) = delete;
  ConnectionShare& operator=(const ConnectionShare&) = delete;
  CURLSH* handle() const { return m_handle; }

 private:
  CURLSH* m_handle;
};

thread_local std::unique_ptr<ConnectionShare> t_share;

CURLSH* threadShare() {
  if (!t_share) t_share = std::make_unique<ConnectionShare>();
  return t_share->handle();
}

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// State shared with libcurl's callbacks during one request.
struct Transfer {
  std::string body;
  std::size_t cap = 0;
  Clock::duration idleLimit{};
  Clock::time_point lastActivity{};
  Clock::time_point deadline{};
  curl_off_t seenDown = 0;
  curl_off_t seenUp = 0;
  const std::atomic<bool>* cancel = nullptr;
  const HttpClient::ProgressFn* progress = nullptr;
  bool overCap = false;
  bool idle = false;
  bool cancelled = false;
};

size_t onBody(char* data, size_t size, size_t count, void* p) {
  auto* t = static_cast<Transfer*>(p);
  size_t len = size * count;
  t->lastActivity = Clock::now();
  // The cap applies to the decoded bytes, which is what a compression bomb inflates.
  if (len > t->cap - t->body.size()) {
    t->overCap = true;
    return 0;
  }
  t->body.append(data, len);
  return len;
}

size_t onHeader(char*, size_t size, size_t count, void* p) {
  static_cast<Transfer*>(p)->lastActivity = Clock::now();
  return size * count;
}

// True when the request must end now: the stop flag is set, nothing has
// arrived for the read time-out (libcurl's own low-speed limit counts in
// whole seconds, too coarse for this), or the request has used up its
// deadline, which a server dripping a byte now and then would otherwise
// never let happen.
bool mustEnd(Transfer& t) {
  if (t.cancel && t.cancel->load(std::memory_order_relaxed)) {
    t.cancelled = true;
    return true;
  }
  const Clock::time_point now = Clock::now();
  if (now - t.lastActivity > t.idleLimit || now > t.deadline) {
    t.idle = true;
    return true;
  }
  return false;
}

int onProgress(void* p, curl_off_t downTotal, curl_off_t down, curl_off_t, curl_off_t up) {
  auto* t = static_cast<Transfer*>(p);
  if (down != t->seenDown || up != t->seenUp) {
    if (down != t->seenDown && t->progress && *t->progress) {
      (*t->progress)(static_cast<std::uint64_t>(down),
                     static_cast<std::uint64_t>(downTotal > 0 ? downTotal : 0));
    }
    t->seenDown = down;
    t->seenUp = up;
    t->lastActivity = Clock::now();
  }
  return mustEnd(*t) ? 1 : 0;
}

struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// The transfer driver of the thread, kept between requests: making and
// ending one costs about as much as a small page on loopback (libcurl opens
// and closes a wake-up socket pair with each).
thread_local std::unique_ptr<CURLM, MultiDeleter> t_multi;
thread_local bool t_multiBusy = false;

// The thread's driver while a transfer runs on it; a request made from inside
// another (a progress callback) gets one of its own.
class MultiLease {
 public:
  MultiLease() {
    if (!t_multiBusy) {
      if (!t_multi) t_multi.reset(curl_multi_init());
      if (t_multi) {
        t_multiBusy = true;
        m_shared = true;
        m_multi = t_multi.get();
        return;
      }
    }
    m_own.reset(curl_multi_init());
    m_multi = m_own.get();
  }
  ~MultiLease() {
    if (m_shared) t_multiBusy = false;
  }
  MultiLease(const MultiLease&) = delete;
  MultiLease& operator=(const MultiLease&) = delete;
  CURLM* get() const { return m_multi; }

 private:
  std::unique_ptr<CURLM, MultiDeleter> m_own;
  CURLM* m_multi = nullptr;
  bool m_shared = false;
};

// Runs the transfer in short polling steps instead of curl_easy_perform,
// which looks at the clock only about once a second while a server is
// silent; so the read time-out and the stop flag take effect promptly.
CURLcode runTransfer(CURL* h, Transfer& t) {
  constexpr int kPollStepMs = 50;
  MultiLease multi;
  if (!multi.get() || curl_multi_add_handle(multi.get(), h) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  CURLcode rc = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      rc = CURLE_OUT_OF_MEMORY;
      break;
    }
    bool done = false;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued)) {
      if (msg->msg == CURLMSG_DONE) {
        rc = msg->data.result;
        done = true;
      }
    }
    if (done) break;
    if (running == 0) {
      rc = CURLE_RECV_ERROR;
      break;
    }
    if (mustEnd(t)) {
      rc = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    curl_multi_poll(multi.get(), nullptr, 0, kPollStepMs, nullptr);
  }
  curl_multi_remove_handle(multi.get(), h);
  return rc;
}

// Addresses built by rules may hold spaces or GBK bytes; they are sent
// percent-encoded, as a browser would, instead of being refused or sent raw.
std::string escapeUnsafeBytes(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (char ch : url) {
    auto c = static_cast<unsigned char>(ch);
    if (c <= ' ' || c >= 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += ch;
    }
  }
  return out;
}

FetchResult failure(FetchStatus status, std::string detail, std::string finalUrl = {}) {
  FetchResult r;
  r.status = status;
  r.detail = std::move(detail);
  r.finalUrl = std::move(finalUrl);
  return r;
}

void applyProxy(CURL* h, const ProxyConfig& proxy) {
  // An explicit empty value keeps libcurl from taking proxies (or exceptions)
  // from the environment: only the options decide.
  curl_easy_setopt(h, CURLOPT_NOPROXY, "");
  if (proxy.kind == ProxyConfig::Kind::none) {
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    return;
  }
  curl_easy_setopt(h, CURLOPT_PROXY, proxy.host.c_str());
  curl_easy_setopt(h, CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
  bool withUser = !proxy.user.empty();
  if (proxy.kind == ProxyConfig::Kind::http) {
    curl_easy_setopt(h, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    if (withUser) curl_easy_setopt(h, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
  } else {
    // socks5h: the proxy resolves host names, so no lookup leaves this machine.
    curl_easy_setopt(h, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_SOCKS5_HOSTNAME));
    if (withUser) curl_easy_setopt(h, CURLOPT_SOCKS5_AUTH, static_cast<long>(CURLAUTH_BASIC));
  }
  if (withUser) {
    curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxy.user.c_str());
    curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
  }
}

FetchStatus statusForCurlError(CURLcode rc, const Transfer& t, bool viaProxy, long connectCode) {
  switch (rc) {
    case CURLE_ABORTED_BY_CALLBACK:
      return t.cancelled ? FetchStatus::cancelled : FetchStatus::timedOut;
    case CURLE_WRITE_ERROR:
      return t.overCap ? FetchStatus::tooLarge : FetchStatus::networkError;
    case CURLE_FILESIZE_EXCEEDED:
      return FetchStatus::tooLarge;
    case CURLE_OPERATION_TIMEDOUT:
      return FetchStatus::timedOut;
    case CURLE_TOO_MANY_REDIRECTS:
      return FetchStatus::tooManyRedirects;
    case CURLE_UNSUPPORTED_PROTOCOL:
      // The first address was checked before the request, so this is a redirect.
      return FetchStatus::redirectRefused;
    case CURLE_URL_MALFORMAT:
      return FetchStatus::badAddress;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_PROXY:
      return FetchStatus::proxyFailed;
    case CURLE_COULDNT_RESOLVE_HOST:
      return FetchStatus::connectFailed;
    case CURLE_COULDNT_CONNECT:
      return viaProxy ? FetchStatus::proxyFailed : FetchStatus::connectFailed;
    default:
      if (viaProxy && connectCode >= 400) return FetchStatus::proxyFailed;
      return FetchStatus::networkError;
  }
}

}  // namespace

HttpClient::HttpClient(ClientConfig config) : m_config(std::move(config)) {}

FetchResult HttpClient::get(std::string_view url) { return perform(url, nullptr, {}); }

FetchResult HttpClient::post(std::string_view url, std::string_view body, std::string_view contentType) {
  std::string copy(body);
  return perform(url, &copy, contentType);
}

FetchResult HttpClient::postForm(std::string_view url, std::string_view formFields) {
  if (formFields.empty()) return get(url);
  std::string body = encodeForm(formFields);
  return perform(url, &body, "application/x-www-form-urlencoded");
}

std::string HttpClient::getText(std::string_view url) {
  FetchResult r = get(url);
  return r.ok() ? std::move(r.body) : std::string();
}

FetchResult HttpClient::perform(std::string_view url, const std::string* postBody,
                                std::string_view contentType) {
  if (!text::hasWebScheme(url))
    return failure(FetchStatus::badAddress, "only http:// and https:// are fetched");
  if (!m_config.setupError.empty()) return failure(FetchStatus::setupFailed, m_config.setupError);
  if (m_cancel && m_cancel->load()) return failure(FetchStatus::cancelled, "cancelled before the request");

  ensureCurlInitialised();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return failure(FetchStatus::networkError, "cannot create a transfer");
  CURL* h = easy.get();

  std::string address = escapeUnsafeBytes(url);
  Transfer t;
  t.cap = m_config.maxBodyBytes;
  t.idleLimit = std::chrono::milliseconds(m_config.readTimeoutMs);
  t.cancel = m_cancel;
  t.progress = &m_progress;
  t.lastActivity = Clock::now();
  t.deadline = t.lastActivity + std::chrono::milliseconds(m_config.deadlineMs);

  curl_slist* rawHeaders = nullptr;
  // An empty value makes libcurl send no such header at all.
  rawHeaders = curl_slist_append(rawHeaders, "User-Agent:");
  rawHeaders = curl_slist_append(rawHeaders, "Expect:");
  std::string typeHeader;
  if (postBody) {
    typeHeader = "Content-Type: " + std::string(contentType);
    rawHeaders = curl_slist_append(rawHeaders, typeHeader.c_str());
  }
  std::unique_ptr<curl_slist, SlistDeleter> headers(rawHeaders);
  char errorText[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(h, CURLOPT_URL, address.c_str());
  curl_easy_setopt(h, CURLOPT_SHARE, threadShare());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(ClientConfig::kMaxRedirects));
  curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");  // cookie engine on, nothing loaded
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_config.readTimeoutMs));
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_config.maxBodyBytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  applyProxy(h, m_config.proxy);
  if (postBody) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, postBody->data());
  }

  CURLcode rc = runTransfer(h, t);

  FetchResult result;
  char* effective = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
    result.finalUrl = effective;
  }
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.httpStatus);
  long connectCode = 0;
  curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &connectCode);
  bool viaProxy = m_config.proxy.kind != ProxyConfig::Kind::none;

  if (rc != CURLE_OK) {
    result.status = statusForCurlError(rc, t, viaProxy, connectCode);
    result.detail = curl_easy_strerror(rc);
    if (errorText[0]) result.detail += std::string(": ") + errorText;
    return result;
  }
  if (result.httpStatus >= 400) {
    result.status = viaProxy && result.httpStatus == 407 ? FetchStatus::proxyFailed : FetchStatus::httpError;
    result.detail = "HTTP status " + std::to_string(result.httpStatus);
    // A busy site says when to come back; the downloader honours it.
    curl_header* retryAfter = nullptr;
    if (curl_easy_header(h, "Retry-After", 0, CURLH_HEADER, -1, &retryAfter) == CURLHE_OK && retryAfter &&
        retryAfter->value) {
      result.retryAfter = retryAfter->value;
    }
    return result;
  }
  result.status = FetchStatus::ok;
  result.body = std::move(t.body);
  return result;
}

std::unique_ptr<HttpClient> creathttp(int timeoutMs, const settings::SettingsTable* settings) {
  return std::make_unique<HttpClient>(makeClientConfig(timeoutMs, settings));
}

std::unique_ptr<HttpClient> creathttp(const FetchLimits& limits, const settings::SettingsTable* settings) {
  return std::make_unique<HttpClient>(makeClientConfig(limits, settings));
}

void closeIdleConnections() {
  if (!t_multiBusy) t_multi.reset();
  t_share.reset();
}

std::string_view statusName(FetchStatus status) {
  switch (status) {
    case FetchStatus::ok:
      return "ok";
    case FetchStatus::badAddress:
      return "bad address";
    case FetchStatus::setupFailed:
      return "client set-up failed";
    case FetchStatus::connectFailed:
      return "cannot connect";
    case FetchStatus::proxyFailed:
      return "proxy failed";
    case FetchStatus::httpError:
      return "HTTP error";
    case FetchStatus::timedOut:
      return "timed out";
    case FetchStatus::tooLarge:
      return "response too large";
    case FetchStatus::tooManyRedirects:
      return "too many redirects";
    case FetchStatus::redirectRefused:
      return "redirect refused";
    case FetchStatus::cancelled:
      return "cancelled";
    case FetchStatus::networkError:
      return "network error";
  }
  return "unknown";
}

}  // namespace tml::net
