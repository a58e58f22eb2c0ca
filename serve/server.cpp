#include "serve/server.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "serve/net.h"
#include "serve/request_head.h"

namespace compactor::serve {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Workers for every event stream and many requests beside them. Only whole
// requests reach a worker, and every answer but a stream is written within
// kWriteTimeout, so these are never all taken by slow clients.
constexpr size_t kWorkers = kMaxStreams + 24;

// Requests handed to the workers and not yet answered, at most; beyond, the
// waiting thread answers 503 itself.
constexpr size_t kMostInFlight = kWorkers + 32;

// The most header fields and header bytes a request may have; more is 431.
constexpr size_t kMostHeaderFields = 64;
constexpr size_t kMostHeaderBytes = 16 * 1024;

// A refused connection gets its answer, then what it still sends is read
// and dropped for this long, or this much, so that the answer is not lost to
// a reset; then it is closed.
constexpr milliseconds kDrainTime{1000};
constexpr size_t kMostDrained = 64 * 1024;

// How often the waiting thread looks at the clock and at stop().
constexpr milliseconds kTick{100};

// A worker reading the rest of a request waits this long at most (the head
// is already there, so this is only ever a body that does not come).
constexpr milliseconds kReadTimeout{5000};

// Each answer must be taken whole by the client within this: a page that
// does not read its answer loses its connection.
constexpr milliseconds kWriteTimeout{10000};

// A worker waits this long for a client to take more of an answer (but an
// event stream's); then it leaves the rest to the waiting thread, which sends
// it as the client takes it, and is free for the next request. Any client
// that reads at all takes a page far sooner.
constexpr milliseconds kPatience{200};

// Answers left to the waiting thread: at most this many bytes and this many
// connections at once; beyond, the worker keeps waiting itself.
constexpr size_t kMostLeftBytes = 64u << 20;
constexpr size_t kMostLeft = 256;

// A stream with nothing new sends a comment this often, which also finds
// pages that went away and frees their places.
constexpr milliseconds kHeartbeat{2000};

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

void plain(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text + "\n", "text/plain; charset=utf-8");
}

milliseconds until(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
  return left.count() > 0 ? left : milliseconds(0);
}

// One accepted connection as cpp-httplib reads and writes it: first the
// bytes the waiting thread received (the whole head, perhaps more), then the
// socket. Reads and writes are bounded in time, and end within a tick once
// the server stops. An answer the client is slow to take (not an event
// stream) may be left, in part, for later: `left()` holds the rest, which
// the waiting thread then sends with `send_left()`. Closes the socket when
// done, after reading what the client already sent beyond the request, so
// that the answer is not lost to a reset.
class Connection final : public httplib::Stream {
 public:
  // What may be left for later, shared by every connection.
  struct Allowance {
    std::atomic<size_t> bytes{0};
    std::atomic<size_t> connections{0};
  };

  Connection(net::Socket socket, std::string received, const std::atomic<bool>& stopping,
             Allowance& allowance)
      : socket_(socket),
        in_(std::move(received)),
        read_end_(Clock::now() + kReadTimeout),
        stopping_(stopping),
        allowance_(allowance) {}
  ~Connection() override {
    net::shutdown_sending(socket_);
    std::array<char, 4096> scratch;
    size_t dropped = 0;
    while (dropped < kMostDrained) {
      const long n = net::receive(socket_, scratch.data(), scratch.size());
      if (n <= 0) break;
      dropped += static_cast<size_t>(n);
    }
    net::close_socket(socket_);
    if (counted_) {
      allowance_.bytes -= left_.size();
      --allowance_.connections;
    }
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool is_readable() const override {
    return next_ < in_.size() || net::wait_readable(socket_, until(read_end_));
  }
  bool is_writable() const override { return net::wait_writable(socket_, kWriteTimeout); }

  ssize_t read(char* into, size_t size) override {
    if (next_ == in_.size()) {
      in_.clear();
      next_ = 0;
      std::array<char, 4096> chunk;
      for (;;) {
        const milliseconds left = until(read_end_);
        if (left.count() == 0 || stopping_) return -1;
        if (!net::wait_readable(socket_, std::min(left, kTick))) continue;
        const long n = net::receive(socket_, chunk.data(), chunk.size());
        if (n == net::kWouldBlock) continue;
        if (n < 0) return -1;
        if (n == 0) return 0;
        in_.assign(chunk.data(), static_cast<size_t>(n));
        break;
      }
    }
    const size_t n = std::min(size, in_.size() - next_);
    std::memcpy(into, in_.data() + next_, n);
    next_ += n;
    return static_cast<ssize_t>(n);
  }

  using httplib::Stream::write;
  ssize_t write(const char* bytes, size_t size) override {
    if (!left_.empty()) return leave(bytes, size) ? static_cast<ssize_t>(size) : -1;
    const Clock::time_point end = Clock::now() + kWriteTimeout;
    std::optional<Clock::time_point> blocked_since;
    size_t sent = 0;
    while (sent < size) {
      const long n = net::send_some(socket_, bytes + sent, size - sent);
      if (n > 0) {
        sent += static_cast<size_t>(n);
        blocked_since.reset();
      } else if (n == net::kFailed) {
        return -1;
      } else {
        const Clock::time_point now = Clock::now();
        if (now >= end || stopping_) return -1;
        if (!blocked_since) blocked_since = now;
        if (may_leave_ && now - *blocked_since >= kPatience && leave(bytes + sent, size - sent)) break;
        net::wait_writable(socket_, std::min(until(end), kTick));
      }
    }
    return static_cast<ssize_t>(size);
  }

  // Allows (or not) leaving the rest of this answer for later; an event
  // stream must not be, as it never ends.
  void may_leave(bool yes) { may_leave_ = yes; }

  // Whether some of the answer was left for later.
  bool left() const { return !left_.empty(); }

  // Sends what the client takes now of what was left; true when all is sent
  // or the connection is done for (failed, out of time, or stopping).
  bool send_left() {
    while (sent_left_ < left_.size()) {
      const long n = net::send_some(socket_, left_.data() + sent_left_, left_.size() - sent_left_);
      if (n == net::kFailed || Clock::now() >= write_end_ || stopping_) return true;
      if (n == net::kWouldBlock) return false;
      sent_left_ += static_cast<size_t>(n);
    }
    return true;
  }
  Clock::time_point write_end() const { return write_end_; }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    net::peer_address(socket_, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    net::local_address(socket_, ip, port);
  }
  socket_t socket() const override { return socket_; }

 private:
  // Keeps bytes for later, within the shared allowance; the client has
  // kWriteTimeout from the first of them to take them all.
  bool leave(const char* bytes, size_t size) {
    if (!counted_) {
      if (++allowance_.connections > kMostLeft) {
        --allowance_.connections;
        return false;
      }
      counted_ = true;
      write_end_ = Clock::now() + kWriteTimeout;
    }
    if ((allowance_.bytes += size) > kMostLeftBytes) {
      allowance_.bytes -= size;
      if (left_.empty()) {
        --allowance_.connections;
        counted_ = false;
      }
      return false;
    }
    left_.append(bytes, size);
    return true;
  }

  net::Socket socket_;
  std::string in_;
  size_t next_ = 0;
  Clock::time_point read_end_;
  Clock::time_point write_end_;
  const std::atomic<bool>& stopping_;
  Allowance& allowance_;
  bool may_leave_ = false;
  bool counted_ = false;
  std::string left_;
  size_t sent_left_ = 0;
};

// A connection whose head is still coming, or one refused whose answer is
// sent and whose further bytes are dropped until it is closed.
struct Waiting {
  net::Socket socket;
  std::string received;
  Clock::time_point deadline;
  bool refused = false;
  size_t dropped = 0;
};

void refuse(Waiting& w, int status) {
  const std::string answer = refusal(status);
  // The socket's buffer is empty and far larger than the answer: one send
  // takes it whole, or the client is gone.
  net::send_some(w.socket, answer.data(), answer.size());
  net::shutdown_sending(w.socket);
  w.refused = true;
  w.received.clear();
  w.received.shrink_to_fit();
  w.deadline = Clock::now() + kDrainTime;
}

}  // namespace

// cpp-httplib's server as the parser and router of one whole request at a
// time, on a connection the waiting thread hands over.
class Server::Engine : public httplib::Server {
 public:
  void answer(Connection& connection) {
    bool closed = false;
    process_request(connection, /*close_connection=*/true, closed, [&](httplib::Request& req) {
      connection.may_leave(req.path != "/events");
    });
  }
  // The library ends the event streams once this reads "not running".
  void set_running(bool running, net::Socket marker) {
    svr_sock_ = running ? marker : INVALID_SOCKET;
  }
};

struct Server::Listener {
  net::Socket socket = net::kNoSocket;
};

bool host_allowed(const std::string& host, int port) {
  const std::string p = ":" + std::to_string(port);
  const std::string h = lower(host);
  return h == "127.0.0.1" + p || h == "localhost" + p || h == "[::1]" + p;
}

Server::Server(Hub& hub)
    : hub_(hub), engine_(std::make_unique<Engine>()), listener_(std::make_unique<Listener>()) {
  httplib::Server& s = *engine_;
  s.set_payload_max_length(64 * 1024);
  s.set_default_headers({{"Cache-Control", "no-store"},
                         {"X-Content-Type-Options", "nosniff"},
                         {"Referrer-Policy", "no-referrer"}});

  // Before any route: the size of the headers, the Host, then the method.
  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    size_t header_bytes = 0;
    for (const auto& [name, value] : req.headers) header_bytes += name.size() + value.size() + 4;
    if (req.headers.size() > kMostHeaderFields || header_bytes > kMostHeaderBytes) {
      plain(res, 431, "request header fields too large");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.get_header_value_count("Host") != 1 ||
        !host_allowed(req.get_header_value("Host"), port_)) {
      plain(res, 403, "forbidden: this server answers only to the loopback and its own port");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method != "GET") {
      plain(res, 405, "method not allowed");
      res.set_header("Allow", "GET");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.path != "/" && req.path != "/state" && req.path != "/events") {
      plain(res, 404, "not found");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  s.Get("/", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(hub_.page(), "text/html; charset=utf-8");
  });
  s.Get("/state", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(hub_.state(), "application/json");
  });
  s.Get("/events", [this](const httplib::Request&, httplib::Response& res) {
    if (!hub_.open_stream()) {
      plain(res, 503, "too many open event streams");
      res.set_header("Retry-After", "2");
      return;
    }
    // Each stream starts with the current state, so a page that reconnects
    // catches up, then sends every newer one.
    auto seen = std::make_shared<uint64_t>(0);
    res.set_header("X-Accel-Buffering", "no");
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, seen](size_t offset, httplib::DataSink& sink) {
          if (offset == 0) {
            const std::string hello = "retry: 500\n\n";
            if (!sink.write(hello.data(), hello.size())) return false;
          }
          const std::optional<std::string> state = hub_.wait_newer(*seen, kHeartbeat);
          if (hub_.stopped()) return false;
          const std::string chunk =
              state ? "event: state\ndata: " + *state + "\n\n" : std::string(": \n\n");
          return sink.write(chunk.data(), chunk.size());
        },
        [this](bool) { hub_.close_stream(); });
  });
}

Server::~Server() {
  if (listener_->socket != net::kNoSocket) net::close_socket(listener_->socket);
}

int Server::bind(int port) {
  int bound = -1;
  listener_->socket = net::listen_loopback(port, bound);
  port_ = listener_->socket == net::kNoSocket ? -1 : bound;
  return port_;
}

bool Server::run() {
  const net::Socket listener = listener_->socket;
  if (listener == net::kNoSocket) return false;
  engine_->set_running(true, listener);
  std::atomic<size_t> in_flight{0};
  Connection::Allowance allowance;
  // Answers the workers left unfinished, handed back to this thread.
  std::mutex handed_mutex;
  std::vector<std::shared_ptr<Connection>> handed;
  httplib::ThreadPool workers(kWorkers);
  std::vector<Waiting> waiting;  // the order they were accepted in
  std::vector<std::shared_ptr<Connection>> finishing;
  std::vector<net::Watch> watches;
  std::array<char, 16 * 1024> scratch;
  bool failed = false;
  // Set when the listening socket was ready but nothing could be accepted
  // (no descriptor left): it is left out of one wait rather than spun on.
  bool accept_stalled = false;

  while (!stopping_) {
    Clock::time_point wake = Clock::now() + kTick;
    watches.clear();
    watches.push_back({accept_stalled ? net::kNoSocket : listener});
    for (const Waiting& w : waiting) {
      watches.push_back({w.socket});
      wake = std::min(wake, w.deadline);
    }
    {
      const std::lock_guard<std::mutex> lock(handed_mutex);
      for (auto& c : handed) finishing.push_back(std::move(c));
      handed.clear();
    }
    for (const auto& c : finishing) {
      watches.push_back({static_cast<net::Socket>(c->socket()), true});
      wake = std::min(wake, c->write_end());
    }
    if (!net::poll_sockets(watches, until(wake))) {
      failed = true;
      break;
    }
    const Clock::time_point now = Clock::now();

    // The rest of the answers left to this thread, as their clients take it.
    for (size_t i = 0; i < finishing.size(); ++i) {
      if ((watches[1 + waiting.size() + i].ready || now >= finishing[i]->write_end()) &&
          finishing[i]->send_left()) {
        finishing[i].reset();
      }
    }
    finishing.erase(std::remove(finishing.begin(), finishing.end(), nullptr), finishing.end());

    // What came on the waiting connections, and whose time is up.
    for (size_t i = 0; i < waiting.size(); ++i) {
      Waiting& w = waiting[i];
      if (watches[i + 1].ready) {
        if (w.refused) {
          const long n = net::receive(w.socket, scratch.data(), scratch.size());
          if (n == 0 || n == net::kFailed) w.deadline = now;
          if (n > 0 && (w.dropped += static_cast<size_t>(n)) >= kMostDrained) w.deadline = now;
        } else {
          const size_t room = kMostHeadBytes - w.received.size();
          const long n = net::receive(w.socket, scratch.data(), std::min(room, scratch.size()));
          if (n == 0 || n == net::kFailed) {
            w.refused = true;  // gone: closed below with nothing sent
            w.deadline = now;
          } else if (n > 0) {
            w.received.append(scratch.data(), static_cast<size_t>(n));
            const HeadScan scan = scan_head(w.received);
            if (scan.kind == HeadScan::Kind::kTooLarge) {
              refuse(w, 431);
            } else if (scan.kind == HeadScan::Kind::kWhole) {
              if (in_flight >= kMostInFlight) {
                refuse(w, 503);
              } else {
                ++in_flight;
                auto connection = std::make_shared<Connection>(w.socket, std::move(w.received),
                                                               stopping_, allowance);
                w.socket = net::kNoSocket;
                workers.enqueue([this, connection, &in_flight, &handed_mutex, &handed]() mutable {
                  engine_->answer(*connection);
                  if (connection->left()) {
                    const std::lock_guard<std::mutex> lock(handed_mutex);
                    handed.push_back(std::move(connection));
                  }
                  connection.reset();
                  --in_flight;
                });
              }
            }
          }
        }
      }
      if (w.socket != net::kNoSocket && now >= w.deadline) {
        if (w.refused || w.received.empty()) {
          net::close_socket(w.socket);
          w.socket = net::kNoSocket;
        } else {
          refuse(w, 408);
        }
      }
    }
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                 [](const Waiting& w) { return w.socket == net::kNoSocket; }),
                  waiting.end());

    // New connections; past the bound, the one that has waited longest goes.
    accept_stalled = false;
    if (watches[0].ready) {
      for (int i = 0; i < 64; ++i) {
        const net::Socket s = net::accept_one(listener);
        if (s == net::kNoSocket) {
          accept_stalled = i == 0;
          break;
        }
        if (waiting.size() >= kMostWaiting) {
          net::close_socket(waiting.front().socket);
          waiting.erase(waiting.begin());
        }
        waiting.push_back({s, {}, Clock::now() + kHeadTimeout});
      }
    }
  }

  net::close_socket(listener);
  listener_->socket = net::kNoSocket;
  for (const Waiting& w : waiting) net::close_socket(w.socket);
  engine_->set_running(false, net::kNoSocket);
  workers.shutdown();
  finishing.clear();
  handed.clear();
  return !failed;
}

void Server::stop() { stopping_ = true; }

}  // namespace compactor::serve
