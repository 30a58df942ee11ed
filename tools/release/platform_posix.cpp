// Host side: OpenSSL's libcrypto for digests, a plain HTTP/1.0 client for http:// URLs.
#include <netdb.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "core/url_template.h"
#include "tools/release/platform.h"

namespace release {
namespace {

std::string Hex(const unsigned char* digest, unsigned length) {
  std::string hex;
  char pair[3];
  for (unsigned i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

struct DigestContext {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), EVP_MD_CTX_free};
  DigestContext() { EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr); }
  void Add(const char* data, std::size_t size) { EVP_DigestUpdate(ctx.get(), data, size); }
  std::string Finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &length);
    return Hex(digest, length);
  }
};

}  // namespace

std::string FileSha256(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  DigestContext digest;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    digest.Add(buffer, static_cast<std::size_t>(in.gcount()));
  }
  return digest.Finish();
}

std::string Sha256Hex(const std::string& bytes) {
  DigestContext digest;
  digest.Add(bytes.data(), bytes.size());
  return digest.Finish();
}

Fetched FetchSha256(const std::string& url, bool keepBody) {
  Fetched fetched;
  if (url.rfind("http://", 0) != 0) {
    fetched.error = "only http:// URLs can be fetched here (use the Windows build for https)";
    return fetched;
  }
  const std::string rest = core::PercentEncodeForRequest(url).substr(7);  // UTF-8 on the wire
  const std::size_t slash = rest.find('/');
  const std::string hostPort = rest.substr(0, slash);
  const std::string target = slash == std::string::npos ? "/" : rest.substr(slash);
  const std::size_t colon = hostPort.rfind(':');
  const std::string host = hostPort.substr(0, colon);
  const std::string port = colon == std::string::npos ? "80" : hostPort.substr(colon + 1);

  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
    fetched.error = "host not found";
    return fetched;
  }
  const int s = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  const bool connected = s >= 0 && connect(s, found->ai_addr, found->ai_addrlen) == 0;
  freeaddrinfo(found);
  if (!connected) {
    if (s >= 0) close(s);
    fetched.error = "cannot connect";
    return fetched;
  }
  const std::string request = "GET " + target + " HTTP/1.0\r\nHost: " + hostPort +
                              "\r\nUser-Agent: tessaro-release\r\n\r\n";
  send(s, request.data(), request.size(), 0);
  std::string head;
  DigestContext digest;
  bool inBody = false;
  char buffer[65536];
  ssize_t n;
  while ((n = recv(s, buffer, sizeof buffer, 0)) > 0) {
    if (inBody) {
      digest.Add(buffer, static_cast<std::size_t>(n));
      if (keepBody) fetched.body.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    head.append(buffer, static_cast<std::size_t>(n));
    const std::size_t end = head.find("\r\n\r\n");
    if (end != std::string::npos) {
      inBody = true;
      digest.Add(head.data() + end + 4, head.size() - end - 4);
      if (keepBody) fetched.body.assign(head, end + 4, std::string::npos);
      head.resize(end);
    }
  }
  close(s);
  const std::size_t space = head.find(' ');
  const std::string status = space == std::string::npos ? "" : head.substr(space + 1, 3);
  if (status != "200") {
    fetched.error = "status " + (status.empty() ? std::string("unknown") : status);
    return fetched;
  }
  fetched.sha256 = digest.Finish();
  return fetched;
}

std::string PathText(const std::filesystem::path& path) { return path.generic_string(); }

std::filesystem::path PathFromArgument(const char* argument) { return argument; }

}  // namespace release
