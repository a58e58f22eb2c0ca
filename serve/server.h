// The preview's HTTP server: the page at "/", its state as JSON at "/state"
// and the state's event stream (Server-Sent Events) at "/events", and nothing
// else. It listens on the loopback only, answers only requests whose Host
// names the loopback and its own port (so that a page of another site cannot
// reach it through a name rebound to 127.0.0.1), GET only, sends no CORS
// header and bounds the event streams open at once.
//
// Slow or idle clients hold no worker: one thread waits on every connection
// until its request's head has arrived whole, and only then hands it to a
// worker, where cpp-httplib parses and routes it. A head must arrive within a
// few seconds (else 408, or a silent close when nothing came) and within
// kMostHeadBytes (else 431); the connections waiting are bounded, the oldest
// closed first; every connection serves one request. A client slow to take
// its answer keeps a worker only for a moment: the rest of the answer is then
// sent by the waiting thread. So the page, its state and its event stream are
// answered at once whatever other clients hold.
// Depends on serve/hub.h, serve/request_head.h, serve/net.h (and cpp-httplib).
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "serve/hub.h"

namespace compactor::serve {

// How many event streams may be open at once; one more gets 503.
inline constexpr int kMaxStreams = 8;

// How long a connection may take to send its request's head, from the
// moment it is accepted.
inline constexpr std::chrono::milliseconds kHeadTimeout{5000};

// How many connections may wait for their heads at once; one more closes
// the one that has waited longest.
inline constexpr size_t kMostWaiting = 256;

// True when `host` is "127.0.0.1:PORT", "localhost:PORT" or "[::1]:PORT"
// (the name in any case) for this port.
bool host_allowed(const std::string& host, int port);

class Server {
 public:
  explicit Server(Hub& hub);
  ~Server();

  // Binds 127.0.0.1 at `port` (0: a free port). The bound port, or -1.
  int bind(int port);

  // Serves until stop(). False when it could not serve at all.
  bool run();

  // Ends run() within a tenth of a second: it closes the listening socket
  // and the connections still waiting, and returns once the requests being
  // answered are done (stop the hub first, which ends the event streams).
  // Safe from any thread, and before run() (which then returns at once).
  void stop();

 private:
  class Engine;
  struct Listener;
  Hub& hub_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Listener> listener_;
  std::atomic<bool> stopping_{false};
  int port_ = -1;
};

}  // namespace compactor::serve
