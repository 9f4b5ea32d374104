/*
 * Builds the service's form requests, sends them and classifies the replies. postService and
 * getService both go through perform, which creates a fresh HTTP client per call with the
 * endpoint's time-out, proxy settings and cancel flag. The body is kept only when the request
 * succeeded, so kind() and the reply parsers see an empty body for every failure.
 */
#include "account/service_request.h"

#include "net/form_encoding.h"
#include "net/http_client.h"
#include "text/codec.h"

namespace tml::account {

ReplyKind classifyReply(std::string_view reply) {
  // "<ok>" is tested first, so a reply holding both markers counts as ok.
  if (reply.find("<ok>") != std::string_view::npos) return ReplyKind::ok;
  if (reply.find("<loginfail>") != std::string_view::npos) return ReplyKind::loginFail;
  return ReplyKind::failed;
}

std::string serviceFormBody(const FormFields& fields) {
  std::string body;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) body += '&';
    body += fields[i].first;
    body += '=';
    body += net::encodeFormValue(text::utf8ToGbk(fields[i].second));
  }
  // One field gives "a=1"; two give "a=1&b=2&".
  if (fields.size() >= 2) body += '&';
  return body;
}

namespace {

ServiceReply perform(const ServiceEndpoint& endpoint, std::string_view script, const FormFields* fields) {
  // Without a base URL no client is created and no request is made.
  if (endpoint.baseUrl.empty()) return {net::FetchStatus::badAddress, {}};
  auto client = net::creathttp(endpoint.timeoutMs, endpoint.settings);
  client->setCancelFlag(endpoint.cancel);
  // The base URL is expected to end in "/"; the script name is appended as it stands.
  const std::string url = endpoint.baseUrl + std::string(script);
  net::FetchResult result =
      fields ? client->post(url, serviceFormBody(*fields), "application/x-www-form-urlencoded")
             : client->get(url);
  ServiceReply reply;
  reply.status = result.status;
  // A failed request keeps its status but drops whatever body came back.
  if (result.ok()) reply.body = std::move(result.body);
  return reply;
}

}  // namespace

ServiceReply postService(const ServiceEndpoint& endpoint, std::string_view script, const FormFields& fields) {
  return perform(endpoint, script, &fields);
}

ServiceReply getService(const ServiceEndpoint& endpoint, std::string_view page) {
  return perform(endpoint, page, nullptr);
}

std::string withoutLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

}  // namespace tml::account
