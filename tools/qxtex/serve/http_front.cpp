/*
 * Reads HTTP requests from many connections on one thread and passes on only those that have
 * arrived whole and within the limits. run polls the sockets, parseHead and the admission check
 * judge a request by its head, and complete requests go into a queue from which worker threads
 * feed them to httplib's routing through an in-memory stream. Refusals are answered by the polling
 * thread itself, without httplib. A socket belongs to the polling loop until its job is queued,
 * then to the worker that closes it. The queue and the stop flag are shared under mutex_. bind
 * must succeed before run, and stop ends run from another thread.
 */
#include "http_front.h"

#include "json_text.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qxtex {
namespace {

using Clock = std::chrono::steady_clock;

// The cast keeps bytes above 127 from reaching tolower as negative values, for which its behaviour
// is undefined.
std::string lower(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Strips blanks and tabs at both ends and keeps those inside; text of nothing else gives the empty
// string.
std::string trimmed(const std::string &text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// Covers the statuses that this front refuses with; another status goes out as "Error" until it
// gets a case here.
std::string statusText(int status) {
  switch (status) {
  case 400:
    return "Bad Request";
  case 403:
    return "Forbidden";
  case 408:
    return "Request Timeout";
  case 411:
    return "Length Required";
  case 413:
    return "Payload Too Large";
  case 415:
    return "Unsupported Media Type";
  case 431:
    return "Request Header Fields Too Large";
  case 501:
    return "Not Implemented";
  case 503:
    return "Service Unavailable";
  default:
    return "Error";
  }
}

// The length counts the bytes of the body, and "Connection: close" matches what run does: no
// second request is read from the connection.
std::string answerText(const EarlyAnswer &answer) {
  return "HTTP/1.1 " + std::to_string(answer.status) + " " + statusText(answer.status) +
         "\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(answer.body.size()) +
         "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: "
         "close\r\n\r\n" +
         answer.body;
}

// Going through Json escapes quotes and control characters in text, so the body stays valid JSON,
// as in {"error":"the server is busy"}.
EarlyAnswer refusal(int status, const std::string &text) {
  return {status, Json{{"error", text}}.dump()};
}

// Writes all of bytes to a socket before the deadline; false when it cannot.
bool sendAll(int socket, const char *bytes, size_t size, Clock::time_point deadline) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a connection the client has closed into an error; without it
    // SIGPIPE would end the process.
    const ssize_t sent = ::send(socket, bytes, size, MSG_NOSIGNAL);
    if (sent > 0) {
      bytes += sent;
      size -= static_cast<size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The sockets are non-blocking, so a full send buffer ends up here. The deadline is looked
      // at only in this case; less than a millisecond left counts as none.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd out{socket, POLLOUT, 0};
      // Waits at most a second at a time, then tries to send again, which also finds out whether
      // the deadline has passed.
      if (::poll(&out, 1, static_cast<int>(std::min<long long>(left, 1000))) < 0 && errno != EINTR)
        return false;
      continue;
    }
    return false;
  }
  return true;
}

// A request read whole, as the stream that httplib reads it from; what it
// writes goes to the socket (or, without one, into a string).
class HeldStream : public httplib::Stream {
public:
  HeldStream(const std::string &bytes, int socket, Clock::time_point deadline,
             std::string *out = nullptr)
      : bytes_(bytes), socket_(socket), deadline_(deadline), out_(out) {}

  bool is_readable() const override { return at_ < bytes_.size(); }
  bool is_writable() const override { return !failed_; }
  ssize_t read(char *ptr, size_t size) override {
    // At the end of the bytes n is 0, which httplib takes as the end of the stream, so a handler
    // never waits for more input.
    const size_t n = std::min(size, bytes_.size() - at_);
    std::memcpy(ptr, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char *ptr, size_t size) override {
    if (failed_) return -1;
    if (out_) {
      out_->append(ptr, size);
      return static_cast<ssize_t>(size);
    }
    if (!sendAll(socket_, ptr, size, deadline_)) {
      // A failure is final: part of the answer may already be out, and later writes would leave a
      // gap in it.
      failed_ = true;
      return -1;
    }
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string &ip, int &port) const override { ip = "", port = 0; }
  void get_local_ip_and_port(std::string &ip, int &port) const override { ip = "", port = 0; }
  socket_t socket() const override { return socket_; }

private:
  // A reference, not a copy: the request's bytes must outlive the stream.
  const std::string &bytes_;
  size_t at_ = 0;
  int socket_;
  Clock::time_point deadline_;
  std::string *out_;
  bool failed_ = false;
};

// A connection being read.
struct Pending {
  int socket;
  Clock::time_point deadline;
  std::string bytes;
  size_t headEnd = std::string::npos; // where the body starts, once the head is whole
  // Set together with headEnd. For "GET / HTTP/1.1" and no headers, the blank line starts at 14,
  // headEnd is 18, and with a body of 5 bytes wanted is 23.
  size_t wanted = 0;                  // the bytes of head and body
  bool draining = false; // answered early: what the client still sends is read and dropped,
  size_t drained = 0;    // so that the answer is not lost to a reset
};

// Both bounds hold for one refused connection: 64 MiB or two seconds, whichever comes first, and
// then it is closed.
constexpr size_t kDrainBytes = 64 << 20;
constexpr auto kDrainTime = std::chrono::milliseconds(2000);

void closeSocket(int socket) {
  ::shutdown(socket, SHUT_RDWR);
  ::close(socket);
}

} // namespace

// The name must be given in lower case, as parseHead stores the keys. A header that occurs twice
// gives nothing, just like a missing one, so a caller never acts on one of two conflicting values.
std::optional<std::string> RequestHead::header(const std::string &name) const {
  const std::string *found = nullptr;
  for (const auto &[key, value] : headers) {
    if (key != name) continue;
    if (found) return std::nullopt;
    found = &value;
  }
  if (!found) return std::nullopt;
  return *found;
}

// headEnd is where the blank line's "\r\n\r\n" begins, so the last header has no line end before
// it. Returns nothing when the request may go on; head may be partly filled when it is refused.
std::optional<EarlyAnswer> parseHead(const std::string &text, size_t headEnd,
                                     const FrontLimits &limits, RequestHead &head) {
  size_t lineEnd = text.find("\r\n");
  if (lineEnd == std::string::npos || lineEnd > headEnd)
    return refusal(400, "the request line is malformed");
  const std::string line = text.substr(0, lineEnd);
  // The first and the last space bound the target. In "GET /a?x=1 HTTP/1.1" they are at 3 and 10,
  // the line has 19 characters, which is 10 + 9, and the path becomes "/a".
  const size_t a = line.find(' '), b = line.rfind(' ');
  if (a == std::string::npos || a == b || line.compare(b + 1, 7, "HTTP/1.") != 0 ||
      line.size() != b + 9)
    return refusal(400, "the request line is malformed");
  head.method = line.substr(0, a);
  head.target = line.substr(a + 1, b - a - 1);
  head.path = head.target.substr(0, head.target.find('?'));
  if (head.method.empty() || head.target.empty() || head.target.front() != '/')
    return refusal(400, "the request line is malformed");
  size_t at = lineEnd + 2;
  while (at < headEnd) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos || end > headEnd) end = headEnd;
    const std::string field = text.substr(at, end - at);
    const size_t colon = field.find(':');
    // A line that starts with a blank would continue the header before it; such folded headers are
    // refused, not joined.
    if (colon == std::string::npos || colon == 0 || field.front() == ' ' || field.front() == '\t')
      return refusal(400, "a header is malformed");
    head.headers.emplace_back(lower(field.substr(0, colon)), trimmed(field.substr(colon + 1)));
    at = end + 2;
  }
  // The end of a body is found from Content-Length alone, so a transfer coding is refused whatever
  // its value.
  for (const auto &[key, value] : head.headers) {
    if (key == "transfer-encoding")
      return refusal(501, "bodies in a transfer coding are not read; send a Content-Length");
    if (key == "content-encoding" && lower(value) != "identity")
      return refusal(415, "bodies in a content coding are not read");
  }
  int lengths = 0;
  for (const auto &[key, value] : head.headers) {
    if (key != "content-length") continue;
    if (++lengths > 1) return refusal(400, "the length is given twice");
    // Twelve digits at most keep stoull from overflowing, and digits only rule out signs and
    // blanks, so the conversion below cannot throw.
    if (value.empty() || value.size() > 12 ||
        value.find_first_not_of("0123456789") != std::string::npos)
      return refusal(400, "the length is not a number");
    head.contentLength = static_cast<size_t>(std::stoull(value));
  }
  if (head.contentLength > limits.bodyBytes)
    return refusal(413,
                   "the body is larger than " + std::to_string(limits.bodyBytes >> 20) + " MiB");
  return std::nullopt;
}

// Runs one held request through httplib's routing and writes the answer to socket, which stays
// open for the caller to close. The write deadline starts here, so time spent in the queue does
// not count against it. The true tells httplib that the connection closes afterwards.
void RoutedServer::answer(const std::string &bytes, int socket,
                          std::chrono::milliseconds writeDeadline) {
  HeldStream stream(bytes, socket, Clock::now() + writeDeadline);
  bool closed = false;
  process_request(stream, true, closed, [](httplib::Request &) {});
}

void RoutedServer::answerInto(const std::string &bytes, std::string &out) {
  // With out given, write returns before it would use the socket or the deadline, so -1 and the
  // current time serve here.
  HeldStream stream(bytes, -1, Clock::now(), &out);
  bool closed = false;
  process_request(stream, true, closed, [](httplib::Request &) {});
}

HttpFront::HttpFront(RoutedServer &server, FrontLimits limits, Admission admission)
    : server_(server), limits_(limits), admission_(std::move(admission)) {
  // Both ends are non-blocking, so stop cannot hang on a full pipe and run can empty it. If the
  // pipe cannot be made, poll skips the negative descriptor and run notices a stop when its wait
  // ends, within about a second.
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

HttpFront::~HttpFront() {
  // The workers use server_, the queue and the mutex, so they are joined before anything is torn
  // down. run must have returned by now, as it polls the descriptors closed below.
  finishWorkers();
  if (listener_ >= 0) ::close(listener_);
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

// Tries the addresses of host in turn and keeps the first that can be bound and listened on.
// Returns the port, or -1 if none works.
int HttpFront::bind(const std::string &host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo *found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return -1;
  int bound = -1;
  for (addrinfo *ai = found; ai && bound < 0; ai = ai->ai_next) {
    int fd =
        ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) continue;
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (ai->ai_family == AF_INET6) {
      int no = 0;
      ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
    }
    if (::bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(fd, 128) == 0) {
      // With port 0 the system picks a free port, so the real one is read back from the socket.
      sockaddr_storage address{};
      socklen_t size = sizeof address;
      ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
      bound = address.ss_family == AF_INET6
                  ? ntohs(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port)
                  : ntohs(reinterpret_cast<sockaddr_in *>(&address)->sin_port);
      listener_ = fd;
    } else {
      ::close(fd);
    }
  }
  ::freeaddrinfo(found);
  return bound;
}

void HttpFront::stop() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so that a worker which has just tested the flag but does not sleep yet
    // cannot miss the notification. Because of the lock, stop must not be called from a signal
    // handler.
    stopping_ = true;
  }
  ready_.notify_all();
  if (wake_[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &byte, 1);
  }
}

void HttpFront::work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      // A stop alone does not end a worker: it leaves once the queue is empty, so requests already
      // queued are still answered.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      server_.answer(job.bytes, job.socket, limits_.writeDeadline);
    } catch (...) {
      // The routes answer their own failures; nothing may end a worker.
    }
    closeSocket(job.socket);
  }
}

void HttpFront::finishWorkers() {
  stop();
  for (std::thread &worker : workers_)
    if (worker.joinable()) worker.join();
  workers_.clear();
  std::lock_guard lock(mutex_);
  // Workers leave an empty queue behind, so jobs remain here only if none ran.
  for (Job &job : jobs_) closeSocket(job.socket);
  jobs_.clear();
}

void HttpFront::run() {
  if (listener_ < 0) return;
  for (int i = 0; i < limits_.workers; ++i) workers_.emplace_back([this] { work(); });
  std::vector<Pending> pending;
  std::vector<pollfd> polled;
  char buffer[16 << 10];
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
    }
    // The nearest deadline bounds the wait.
    auto now = Clock::now();
    // One second at most, less if a deadline is nearer: with one 250 ms away the wait is 250, with
    // one already past it is 0.
    long long wait = 1000;
    for (const Pending &p : pending)
      wait = std::min<long long>(
          wait,
          std::max<long long>(
              0, std::chrono::duration_cast<std::chrono::milliseconds>(p.deadline - now).count()));
    // The order matters: 0 is the listener, 1 the wake pipe, and pending[i] is at i + 2. New
    // connections join pending only after the loop that relies on this.
    polled.clear();
    polled.push_back({listener_, POLLIN, 0});
    polled.push_back({wake_[0], POLLIN, 0});
    for (const Pending &p : pending) polled.push_back({p.socket, POLLIN, 0});
    // After an interrupted poll the revents are still zero, so the round reads nothing but still
    // checks deadlines.
    if (::poll(polled.data(), polled.size(), static_cast<int>(wait)) < 0 && errno != EINTR) break;
    now = Clock::now();
    // Requests being read: their bytes, their deadlines.
    std::vector<Pending> still;
    // Answers from the front; the connection stays until the client has
    // stopped sending.
    auto early = [&](Pending &p, const EarlyAnswer &answer) {
      const std::string text = answerText(answer);
      if (!sendAll(p.socket, text.data(), text.size(), now + std::chrono::milliseconds(500))) {
        closeSocket(p.socket);
        return;
      }
      ::shutdown(p.socket, SHUT_WR);
      p.draining = true;
      p.deadline = now + kDrainTime;
      p.bytes.clear();
      p.bytes.shrink_to_fit();
      still.push_back(std::move(p));
    };
    for (size_t i = 0; i < pending.size(); ++i) {
      Pending &p = pending[i];
      bool done = false;
      if (p.draining) {
        if (polled[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) {
          for (;;) {
            const ssize_t got = ::recv(p.socket, buffer, sizeof buffer, 0);
            if (got > 0) {
              p.drained += static_cast<size_t>(got);
              if (p.drained < kDrainBytes) continue;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            done = true; // the end of what the client sends, or enough of it
            break;
          }
        }
        if (done || now >= p.deadline)
          ::close(p.socket);
        else
          still.push_back(std::move(p));
        continue;
      }
      if (polled[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) {
        for (;;) {
          // A head may fill headBytes plus the four bytes of its blank line; after that, reading
          // stops exactly at the request's end. The subtraction cannot wrap, since a connection
          // that has all its wanted bytes leaves the list in the same round.
          const size_t room = p.headEnd == std::string::npos
                                  ? limits_.headBytes + 4 - p.bytes.size()
                                  : p.wanted - p.bytes.size();
          if (room == 0) break;
          const ssize_t got = ::recv(p.socket, buffer, std::min(room, sizeof buffer), 0);
          if (got > 0) {
            p.bytes.append(buffer, static_cast<size_t>(got));
            continue;
          }
          if (got < 0 && errno == EINTR) continue;
          if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
          closeSocket(p.socket); // the client went away, or failed
          done = true;
          break;
        }
        if (done) continue;
        if (p.headEnd == std::string::npos) {
          const size_t end = p.bytes.find("\r\n\r\n");
          if (end == std::string::npos) {
            if (p.bytes.size() > limits_.headBytes) {
              early(p, refusal(431, "the request's head is too large"));
              continue;
            }
          } else {
            RequestHead head;
            std::optional<EarlyAnswer> refused = parseHead(p.bytes, end, limits_, head);
            // Runs on the head alone, so a request that is not admitted is refused before the rest
            // of its body is read.
            if (!refused && admission_) refused = admission_(head);
            if (refused) {
              early(p, *refused);
              continue;
            }
            p.headEnd = end + 4;
            p.wanted = p.headEnd + head.contentLength;
          }
        }
        if (p.headEnd != std::string::npos && p.bytes.size() >= p.wanted) {
          // Body bytes can come in with the head, and so can bytes after the body; the latter are
          // dropped, as a connection carries one request.
          p.bytes.resize(p.wanted);
          std::unique_lock lock(mutex_);
          if (jobs_.size() >= limits_.queued) {
            // Unlocked first, because early may wait for the client and the workers need the mutex
            // to take jobs.
            lock.unlock();
            early(p, refusal(503, "the server is busy"));
          } else {
            // From here the worker owns the socket, so it must not go into still as well.
            jobs_.push_back({p.socket, std::move(p.bytes)});
            lock.unlock();
            ready_.notify_one();
          }
          continue;
        }
      }
      // The deadline is set at accept and arriving bytes do not extend it, so a client that
      // trickles its request still ends here. A request completed in this round has already been
      // queued.
      if (now >= p.deadline) {
        early(p, refusal(408, "the request did not arrive in time"));
        continue;
      }
      still.push_back(std::move(p));
    }
    pending = std::move(still);
    // Empties the pipe, or every later poll would return at once; the stop itself is seen at the
    // top of the loop.
    if (polled[1].revents & POLLIN) {
      char drain[64];
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
    if (polled[0].revents & POLLIN) {
      for (;;) {
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (socket < 0) break;
        // The oldest connection being read gives way to a new one.
        if (pending.size() >= limits_.pending) {
          closeSocket(pending.front().socket);
          pending.erase(pending.begin());
        }
        // Added at the end, and still keeps the order, so the front of the list is the oldest
        // connection. Those being drained count towards the limit too.
        pending.push_back({socket, Clock::now() + limits_.deadline, {}, std::string::npos, 0});
      }
    }
  }
  // Connections not yet queued are closed without an answer; finishWorkers then waits until the
  // queued ones are done.
  for (const Pending &p : pending) closeSocket(p.socket);
  finishWorkers();
}

} // namespace qxtex
