/*
 * Serves scripted HTTP on loopback, one connection at a time. The constructor binds and listens
 * before it starts the thread. The thread accepts a client, reads its request head, records it
 * under mutex_ and hands a ScriptConnection to the test's script, then closes the socket. Every
 * wait polls in 50 ms steps, so setting stopping_ in the destructor ends accepts, reads and stalls
 * within about that time. After that the thread is joined and the listener closed. HeaderOf and
 * RequestLine take recorded heads apart.
 */
#include "tests/support/script_server.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using SocketLength = int;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
using SocketLength = socklen_t;
#endif

#include <chrono>
#include <stdexcept>

#include "platform/text.h"

namespace test {
namespace {

#ifdef _WIN32
using Native = SOCKET;
void CloseSocket(intptr_t s) { closesocket(static_cast<SOCKET>(s)); }
#else
using Native = int;
void CloseSocket(intptr_t s) { close(static_cast<int>(s)); }
#endif

// The header carries sockets as intptr_t, and N turns one back into the platform's own type.
Native N(intptr_t s) { return static_cast<Native>(s); }

// Waits up to `ms` until the socket is readable.
bool Readable(intptr_t s, int ms) {
#ifdef _WIN32
  fd_set set;
  FD_ZERO(&set);
  FD_SET(N(s), &set);
  // For example, 50 ms gives {0, 50000} microseconds. Winsock ignores select's first argument.
  timeval limit{ms / 1000, (ms % 1000) * 1000};
  return select(0, &set, nullptr, nullptr, &limit) > 0;
#else
  pollfd fd{N(s), POLLIN, 0};
  // A peer that has closed also counts as readable, so the recv that follows sees 0 and the caller
  // stops.
  return poll(&fd, 1, ms) > 0;
#endif
}

// Reads up to the end of a request head; "" when the peer closes first or the deadline passes.
std::string ReadHead(intptr_t s, const std::atomic<bool>& stopping) {
  std::string request;
  char byte = 0;
  // The 10 s deadline bounds a client that connects but never finishes its head.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Byte by byte, so that nothing of a following request is taken with this one.
  while (request.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline && !stopping) {
    // Each wait lasts at most 50 ms, so the deadline and stopping are checked again that often.
    if (!Readable(s, 50)) continue;
    // A close (0) or an error (negative) ends the loop, and the bytes read so far are returned.
    if (recv(N(s), &byte, 1, 0) <= 0) break;
    request += byte;
  }
  return request;
}

}  // namespace

std::string ScriptConnection::NextRequest() {
  std::string request = ReadHead(socket_, stopping_);
  // Only non-empty heads go to the server's list, so a connection that ends quietly adds no entry
  // here.
  if (!request.empty() && record_) record_(request);
  return request;
}

bool ScriptConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
#ifdef _WIN32
    int n = send(N(socket_), bytes.data(), static_cast<int>(bytes.size()), 0);
#else
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the test program.
    long n = send(N(socket_), bytes.data(), bytes.size(), MSG_NOSIGNAL);
#endif
    if (n <= 0) return false;
    // A partial send is continued from where it stopped until every byte is out.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void ScriptConnection::Stall() {
  // This flag is never set, so only a client close or a server stop ends the stall.
  const std::atomic<bool> never{false};
  StallUntil(never);
}

bool ScriptConnection::StallUntil(const std::atomic<bool>& release) {
  char buffer[512];
  while (!stopping_) {
    // The release flag is checked before each 50 ms wait.
    if (release) return true;
    if (!Readable(socket_, 50)) continue;
    // Whatever the client sends meanwhile is read and dropped; 0 or an error means the client has
    // gone.
    if (recv(N(socket_), buffer, sizeof buffer, 0) <= 0) return false;
  }
  return false;
}

void ScriptConnection::Reset() {
  // A zero linger time makes the close that Run performs after the script send a reset instead of
  // an orderly close. This call only sets the option.
  linger l{1, 0};
  setsockopt(N(socket_), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
}

// Port 0 lets the system pick a free port, which Listen then reads back.
ScriptServer::ScriptServer(Script script) : ScriptServer(std::move(script), "127.0.0.1", 0) {}

ScriptServer::ScriptServer(Script script, const std::string& address, int port) : script_(std::move(script)) {
  Listen(address, port);
  // The thread starts only after Listen has set listener_ and port_, which Run and Port read.
  thread_ = std::thread([this] { Run(); });
}

void ScriptServer::Listen(const std::string& host, int port) {
#ifdef _WIN32
  WSADATA data;
  // Winsock version 2.2 is started for each server before any socket call.
  WSAStartup(MAKEWORD(2, 2), &data);
#endif
  Native s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  SocketLength length = sizeof address;
  // An ephemeral port needs no SO_REUSEADDR, so it is set only for a fixed port.
  if (port != 0) {
    // A fixed port must be reusable at once, while the last run's connections are still in TIME_WAIT.
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
  }
  // inet_pton accepts only dotted IPv4 text, so a host name fails here. getsockname fills in the
  // port the system chose.
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
      bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(s, 16) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // The constructor throws before the thread exists and the destructor does not run, so the
    // socket is closed here.
    CloseSocket(static_cast<intptr_t>(s));
    throw std::runtime_error("test server cannot listen on " + host + " port " + std::to_string(port));
  }
  listener_ = static_cast<intptr_t>(s);
  port_ = ntohs(address.sin_port);
}

ScriptServer::~ScriptServer() {
  // Setting stopping_ first lets Run leave its loop. The join also waits for a script that is
  // still running.
  stopping_ = true;
  thread_.join();
  CloseSocket(listener_);
}

std::vector<std::string> ScriptServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void ScriptServer::Run() {
  // index numbers the accepted connections from 0, in the order they were accepted.
  int index = 0;
  while (!stopping_) {
    if (!Readable(listener_, 50)) continue;
    Native c = accept(N(listener_), nullptr, nullptr);
    if (c == static_cast<Native>(-1)) continue;
    auto record = [this](const std::string& request) {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    };
    // The first head is recorded even when it is empty, unlike the heads NextRequest reads.
    // Requests() therefore has one entry per connection plus each later non-empty head.
    std::string request = ReadHead(static_cast<intptr_t>(c), stopping_);
    record(request);
    ScriptConnection connection(static_cast<intptr_t>(c), request, index++, stopping_, record);
    script_(connection);
    // The socket is closed only after the script returns, so a Reset during the script turns this
    // close into a reset.
    CloseSocket(static_cast<intptr_t>(c));
  }
}

// Walks the header lines from the end of the request line. For "GET / HTTP/1.1\r\nHost:  a
// \r\n\r\n" and "host" it returns "a": names match without regard to case and the value is
// trimmed. The blank line that ends the head has no colon, so it matches nothing.
std::string HeaderOf(const std::string& request, const std::string& name) {
  size_t pos = request.find("\r\n");
  while (pos != std::string::npos && pos + 2 < request.size()) {
    // When no further CRLF follows, end is npos and substr takes the rest of the text as the last
    // line.
    size_t end = request.find("\r\n", pos + 2);
    std::string line = request.substr(pos + 2, end - pos - 2);
    size_t colon = line.find(':');
    if (colon != std::string::npos && platform::SameTextAscii(line.substr(0, colon), name))
      return platform::Trim(line.substr(colon + 1));
    pos = end;
  }
  return "";
}

// A head without CRLF is returned whole.
std::string RequestLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }

}  // namespace test
