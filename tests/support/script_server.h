#pragma once
// A scripted HTTP server on loopback for the faults a real server will not produce. It accepts one
// connection at a time on its own thread, reads the request head and runs the test's script on it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace test {

class ScriptConnection {
 public:
  using Recorder = std::function<void(const std::string&)>;
  ScriptConnection(intptr_t socket, std::string request, int index, const std::atomic<bool>& stopping,
                   Recorder record = nullptr)
      : socket_(socket), request_(std::move(request)), index_(index), stopping_(stopping), record_(std::move(record)) {}
  const std::string& Request() const { return request_; }
  int Index() const { return index_; }  // 0 for the first connection
  // False once the client has gone.
  bool Send(std::string_view bytes);
  // The head of the next request on this connection (kept alive), or "" when the client closed it or sent
  // none within 10 s. The server's Requests() list it as well.
  std::string NextRequest();
  // Holds the connection open until the client closes it or the server stops.
  void Stall();
  // The same, or until release is set; true only in that last case.
  bool StallUntil(const std::atomic<bool>& release);
  // Ends the connection with a reset instead of an orderly close.
  void Reset();

 private:
  intptr_t socket_;
  std::string request_;
  int index_;
  const std::atomic<bool>& stopping_;
  Recorder record_;
};

class ScriptServer {
 public:
  using Script = std::function<void(ScriptConnection&)>;
  // On 127.0.0.1, an ephemeral port.
  explicit ScriptServer(Script script);
  // On a given IPv4 address and port (a fixed port such as 80 may need privileges); throws
  // std::runtime_error when it cannot listen there.
  ScriptServer(Script script, const std::string& address, int port);
  ~ScriptServer();
  int Port() const { return port_; }
  std::vector<std::string> Requests() const;

 private:
  void Listen(const std::string& address, int port);
  void Run();

  Script script_;
  intptr_t listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// The value of a request header, or "" (name compared without regard to case).
std::string HeaderOf(const std::string& request, const std::string& name);
std::string RequestLine(const std::string& request);

}  // namespace test
