// The editor's connections. One thread accepts them and reads each request
// whole (its head and its body) without blocking, against a deadline for the
// whole request and bounds for its head and its body; only a complete
// request that its admission lets through goes to a worker, which answers it
// through the routes of an httplib::Server and closes the connection. So
// idle or slow connections hold no worker, a request body is never read
// beyond its bound, and nothing is decoded on its way in (bodies with a
// transfer or content coding are refused).
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qxtex {

struct FrontLimits {
  size_t headBytes = 16 << 10;                    // the request line and headers
  size_t bodyBytes = 8 << 20;                     // a recipe, or a picture uploaded
  std::chrono::milliseconds deadline{5000};       // for the whole request, from its accept
  std::chrono::milliseconds writeDeadline{30000}; // for the whole answer
  size_t pending = 512; // connections being read at once; the oldest goes first
  int workers = 16;     // requests answered at once
  size_t queued = 256;  // complete requests waiting for a worker
};

// What the front read of a request's head, for its admission.
struct RequestHead {
  std::string method, target, path;                         // path: the target without its query
  std::vector<std::pair<std::string, std::string>> headers; // names in lower case
  size_t contentLength = 0;

  // The value of a header (a name in lower case); nullopt when it is absent
  // or given more than once.
  std::optional<std::string> header(const std::string &name) const;
};

// An answer written by the front itself, without a worker.
struct EarlyAnswer {
  int status;
  std::string body; // JSON
};

// Decides on a complete head before its body is read: nullopt lets the
// request through.
using Admission = std::function<std::optional<EarlyAnswer>(const RequestHead &head)>;

// Reads the head of text, which holds at least the head's end (an empty
// line); an EarlyAnswer (400, 411, 413, 415, 501) when it is malformed or
// asks for what the front does not read.
std::optional<EarlyAnswer> parseHead(const std::string &text, size_t headEnd,
                                     const FrontLimits &limits, RequestHead &head);

// The httplib server whose routes answer the requests: its process_request
// is what a worker calls on a request read whole.
class RoutedServer : public httplib::Server {
public:
  // Answers the request held in bytes, writing the answer to socket; the
  // connection is closed afterwards.
  void answer(const std::string &bytes, int socket, std::chrono::milliseconds writeDeadline);
  // Answers the request held in bytes into out, as a worker would write it
  // (for the fuzz target of requests).
  void answerInto(const std::string &bytes, std::string &out);
};

class HttpFront {
public:
  HttpFront(RoutedServer &server, FrontLimits limits, Admission admission);
  ~HttpFront();
  HttpFront(const HttpFront &) = delete;
  HttpFront &operator=(const HttpFront &) = delete;

  // Listens at host:port (0: any free port); answers the port, or -1.
  int bind(const std::string &host, int port);
  // Accepts and answers until stop(); the requests being answered are
  // completed before it returns.
  void run();
  // Asks run() to return; safe from any thread.
  void stop();

private:
  struct Job {
    int socket;
    std::string bytes;
  };
  void work();
  void finishWorkers();

  RoutedServer &server_;
  FrontLimits limits_;
  Admission admission_;
  int listener_ = -1;
  int wake_[2] = {-1, -1}; // a pipe that wakes the accepting thread
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

} // namespace qxtex
