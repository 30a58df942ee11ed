// Host side: OpenSSL's libcrypto for digests, a plain HTTP/1.0 client for http:// URLs.
#include <fcntl.h>
#include <netdb.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "core/url_template.h"
#include "tools/release/platform.h"

namespace release {
namespace {

// Each byte becomes two lower-case hex digits, so a 32-byte SHA-256 digest gives 64 characters;
// pair holds the two digits plus the NUL that snprintf writes.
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
  // The context is owned here and freed with EVP_MD_CTX_free when the DigestContext goes out of
  // scope.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), EVP_MD_CTX_free};
  // Every DigestContext starts a SHA-256 run when it is built, so callers only Add pieces in order
  // and then call Finish.
  DigestContext() { EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr); }
  void Add(const char* data, std::size_t size) { EVP_DigestUpdate(ctx.get(), data, size); }
  std::string Finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    // OpenSSL sets length to the real digest size (32 for SHA-256), so only those bytes of the
    // EVP_MAX_MD_SIZE buffer become hex.
    EVP_DigestFinal_ex(ctx.get(), digest, &length);
    return Hex(digest, length);
  }
};

// The installer's bounds: 20 s to connect, 30 s for each send and receive (a server that
// accepts and never answers ends with an error, not a hang).
constexpr int kConnectTimeoutMs = 20000;
constexpr int kReceiveTimeoutSeconds = 30;

// Connects s to address within the bound; false when it could not.
bool ConnectWithin(int s, const sockaddr* address, socklen_t length) {
  // The original flags are kept so that the socket can go back to blocking mode after the connect;
  // the timeouts set below only apply to blocking calls.
  const int flags = fcntl(s, F_GETFL, 0);
  fcntl(s, F_SETFL, flags | O_NONBLOCK);
  // On a non-blocking socket, connect usually returns at once with EINPROGRESS. An immediate
  // success, or any other error, skips the wait.
  int result = connect(s, address, length);
  if (result != 0 && errno == EINPROGRESS) {
    pollfd waiting{s, POLLOUT, 0};
    // poll returns 1 once the socket is writable, 0 after the 20 s bound and -1 on failure; only 1
    // counts as progress.
    result = poll(&waiting, 1, kConnectTimeoutMs) == 1 ? 0 : -1;
    int error = 0;
    socklen_t size = sizeof error;
    // A failed connect also makes the socket writable, so SO_ERROR is read to tell a refused or
    // unreachable host from a real connection.
    if (result == 0 && (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)) {
      result = -1;
    }
  }
  // The flags are restored whether or not the connect succeeded.
  fcntl(s, F_SETFL, flags);
  if (result != 0) return false;
  // With blocking mode back, these options make recv and send fail with EAGAIN or EWOULDBLOCK
  // after 30 s of silence, which FetchSha256 reports as no answer.
  timeval bound{kReceiveTimeoutSeconds, 0};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
  return true;
}

// The value of a header in head (case-insensitive name); empty when absent.
std::string HeaderValue(const std::string& head, const std::string& name) {
  // Only the copy is lower-cased, so the match ignores case while the value is cut from the
  // original head. name is compared as given, so callers pass it in lower case.
  std::string lower = head;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Requiring a CRLF before the name keeps the match at the start of a line, so the status line,
  // which has no CRLF before it, is never taken for a header.
  const std::size_t at = lower.find("\r\n" + name + ":");
  if (at == std::string::npos) return {};
  // The 3 skips the CRLF and the colon. For "\r\ncontent-length: 42", at points at the CR, from
  // lands on the space, and the loop below moves it to "42".
  std::size_t from = at + 3 + name.size();
  while (from < head.size() && head[from] == ' ') ++from;
  // The last header line has no CRLF after it once head is cut at the blank line; find then
  // returns npos and substr takes the rest of head.
  return head.substr(from, head.find("\r\n", from) - from);
}

}  // namespace

std::string FileSha256(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty string, not a digest.
  if (!in) return {};
  DigestContext digest;
  char buffer[65536];
  // The condition also runs the body for the final short read: read reports failure at end of
  // file, but gcount still holds the bytes it copied.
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
  // rfind at position 0 only tests whether url begins with the prefix.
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
  const bool connected = s >= 0 && ConnectWithin(s, found->ai_addr, found->ai_addrlen);
  // Only the first address that getaddrinfo returns is tried. The list is freed once the socket
  // and connect have used it.
  freeaddrinfo(found);
  if (!connected) {
    if (s >= 0) close(s);
    fetched.error = "cannot connect (within 20 s)";
    return fetched;
  }
  // An HTTP/1.0 request lets the server close the connection after the body, so the receive loop
  // ends when recv returns 0.
  const std::string request = "GET " + target + " HTTP/1.0\r\nHost: " + hostPort +
                              "\r\nUser-Agent: tessaro-release\r\n\r\n";
  send(s, request.data(), request.size(), 0);
  std::string head;
  DigestContext digest;
  bool inBody = false;
  char buffer[65536];
  ssize_t n;
  std::uint64_t bodyBytes = 0;
  // Bytes collect in head until the blank line that ends the headers arrives; after that, each
  // chunk goes straight into the digest and, with keepBody, into body.
  while ((n = recv(s, buffer, sizeof buffer, 0)) > 0) {
    if (inBody) {
      bodyBytes += static_cast<std::uint64_t>(n);
      digest.Add(buffer, static_cast<std::size_t>(n));
      if (keepBody) fetched.body.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    head.append(buffer, static_cast<std::size_t>(n));
    const std::size_t end = head.find("\r\n\r\n");
    if (end != std::string::npos) {
      inBody = true;
      // Bytes after "\r\n\r\n" that came in the same read already belong to the body, so they are
      // counted and hashed before head is cut back to the headers.
      bodyBytes = head.size() - end - 4;
      digest.Add(head.data() + end + 4, head.size() - end - 4);
      if (keepBody) fetched.body.assign(head, end + 4, std::string::npos);
      head.resize(end);
    }
  }
  // errno is read before close, which could change it.
  const bool timedOut = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  close(s);
  if (timedOut) {
    fetched.error = "no answer within 30 s";
    return fetched;
  }
  const std::size_t space = head.find(' ');
  // The status is the three characters after the first space, "200" in "HTTP/1.0 200 OK". A reply
  // with no space, or no reply at all, gives an empty status, which is reported as unknown.
  const std::string status = space == std::string::npos ? "" : head.substr(space + 1, 3);
  if (status != "200") {
    fetched.error = "status " + (status.empty() ? std::string("unknown") : status);
    return fetched;
  }
  // Only a whole body counts, as in the installer.
  const std::string length = HeaderValue(head, "content-length");
  // With no Content-Length, whatever arrived before the close is accepted; when the header is
  // present, it must equal the counted body bytes.
  if (!length.empty() && std::strtoull(length.c_str(), nullptr, 10) != bodyBytes) {
    fetched.error = "cut short (" + std::to_string(bodyBytes) + " of " + length + " bytes)";
    return fetched;
  }
  fetched.sha256 = digest.Finish();
  return fetched;
}

// generic_string writes "/" separators on every platform.
std::string PathText(const std::filesystem::path& path) { return path.generic_string(); }

std::filesystem::path PathFromArgument(const char* argument) { return argument; }

}  // namespace release
