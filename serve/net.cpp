/*
 * Gives the preview server one set of socket calls that behaves the same on POSIX and on Windows.
 * listen_loopback must come first, because on Windows it also starts Winsock. accept_one, receive,
 * send_some and the wait and poll functions then work on non-blocking sockets, and close_socket
 * ends them. Interrupted system calls are retried. receive and send_some turn platform errors into
 * kWouldBlock or kFailed, so callers never read errno or WSAGetLastError themselves.
 */
#include "serve/net.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace compactor::serve::net {
namespace {

#ifdef _WIN32
using PollEntry = WSAPOLLFD;
int poll_entries(PollEntry* entries, size_t count, int timeout_ms) {
  return WSAPoll(entries, static_cast<ULONG>(count), timeout_ms);
}
// WSAPoll, recv and send are not interrupted by signals here, so the retry loops below run once on
// Windows.
bool interrupted() { return false; }
bool would_block() { return WSAGetLastError() == WSAEWOULDBLOCK; }
bool make_non_blocking(Socket s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0;
}
#else
using PollEntry = pollfd;
int poll_entries(PollEntry* entries, size_t count, int timeout_ms) {
  return ::poll(entries, static_cast<nfds_t>(count), timeout_ms);
}
bool interrupted() { return errno == EINTR; }
bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK; }
// FD_CLOEXEC keeps the socket from passing to programs this process starts. If any of the three
// fcntl calls fails, the whole call fails.
bool make_non_blocking(Socket s) {
  const int flags = ::fcntl(s, F_GETFL, 0);
  return flags >= 0 && ::fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0 &&
         ::fcntl(s, F_SETFD, FD_CLOEXEC) == 0;
}
#endif

// A negative timeout becomes 0, meaning no wait, rather than poll's -1, meaning wait forever. Long
// timeouts are capped, so 90 s becomes 60000 ms and the poll returns false after one minute.
int milliseconds(std::chrono::milliseconds timeout) {
  if (timeout.count() < 0) return 0;
  if (timeout.count() > 60000) return 60000;
  return static_cast<int>(timeout.count());
}

// After an interruption the poll restarts with the full timeout. It returns true whenever poll
// reports this socket, which includes error and hang-up states as well as the asked event.
bool wait_for(Socket s, short events, std::chrono::milliseconds timeout) {
  PollEntry entry{};
  entry.fd = s;
  entry.events = events;
  for (;;) {
    const int n = poll_entries(&entry, 1, milliseconds(timeout));
    if (n < 0 && interrupted()) continue;
    return n > 0;
  }
}

// For a family other than IPv4 or IPv6, ip comes out empty and port is not touched. 64 bytes holds
// the longest IPv6 text.
void address_of(const sockaddr_storage& a, std::string& ip, int& port) {
  char text[64] = "";
  if (a.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (a.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

}  // namespace

Socket listen_loopback(int port, int& bound_port) {
#ifdef _WIN32
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return kNoSocket;
#endif
  const Socket s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == kNoSocket) return kNoSocket;
  int yes = 1;
  // One server to a port: on Windows no other socket may take it while this
  // one listens; elsewhere a port left in TIME_WAIT by an earlier run may be
  // taken again, but never one another server listens on.
#ifdef _WIN32
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
#else
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<unsigned short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  // Short-circuit order means each step runs only if the earlier ones succeeded. Any failure
  // closes the socket, so nothing leaks.
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, SOMAXCONN) != 0 ||
      !make_non_blocking(s) || ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    close_socket(s);
    return kNoSocket;
  }
  bound_port = ntohs(a.sin_port);
  return s;
}

// The listener is non-blocking, so when no connection is waiting, accept fails with would-block
// and this returns kNoSocket at once. The accepted socket is made non-blocking on its own rather
// than relying on the listener's flag.
Socket accept_one(Socket listener) {
  for (;;) {
    const Socket s = ::accept(listener, nullptr, nullptr);
    if (s == kNoSocket) {
      if (interrupted()) continue;
      return kNoSocket;
    }
    if (!make_non_blocking(s)) {
      close_socket(s);
      return kNoSocket;
    }
    return s;
  }
}

long receive(Socket s, char* into, size_t most) {
  for (;;) {
#ifdef _WIN32
    // Windows recv takes an int length, so requests are capped at 1 GiB. A larger buffer just
    // takes several calls.
    const int n = ::recv(s, into, static_cast<int>(most > 1 << 30 ? 1 << 30 : most), 0);
#else
    const ssize_t n = ::recv(s, into, most, 0);
#endif
    // 0 means the peer closed its sending side.
    if (n >= 0) return static_cast<long>(n);
    if (interrupted()) continue;
    return would_block() ? kWouldBlock : kFailed;
  }
}

long send_some(Socket s, const char* bytes, size_t size) {
  for (;;) {
#ifdef _WIN32
    const int n = ::send(s, bytes, static_cast<int>(size > 1 << 30 ? 1 << 30 : size), 0);
#else
    // MSG_NOSIGNAL makes a send to a peer that has gone return an error instead of raising
    // SIGPIPE, which would end the process.
    const ssize_t n = ::send(s, bytes, size, MSG_NOSIGNAL);
#endif
    if (n >= 0) return static_cast<long>(n);
    if (interrupted()) continue;
    return would_block() ? kWouldBlock : kFailed;
  }
}

bool wait_readable(Socket s, std::chrono::milliseconds timeout) { return wait_for(s, POLLIN, timeout); }
bool wait_writable(Socket s, std::chrono::milliseconds timeout) { return wait_for(s, POLLOUT, timeout); }

// Each watch waits for one direction only. After the call, ready is set from any revents bit, so
// errors and hang-ups also count as ready.
bool poll_sockets(std::vector<Watch>& watches, std::chrono::milliseconds timeout) {
  std::vector<PollEntry> entries(watches.size());
  for (size_t i = 0; i < watches.size(); ++i) {
    entries[i].fd = watches[i].socket;
    entries[i].events = watches[i].writable ? POLLOUT : POLLIN;
  }
  int n;
  do {
    n = poll_entries(entries.data(), entries.size(), milliseconds(timeout));
  } while (n < 0 && interrupted());
  // On timeout (n == 0) or a failed poll, every watch is marked not ready. On POSIX, poll ignores
  // a negative fd, so a kNoSocket entry stays not ready.
  for (size_t i = 0; i < watches.size(); ++i) watches[i].ready = n > 0 && entries[i].revents != 0;
  return n >= 0;
}

void shutdown_sending(Socket s) {
#ifdef _WIN32
  ::shutdown(s, SD_SEND);
#else
  ::shutdown(s, SHUT_WR);
#endif
}

void close_socket(Socket s) {
#ifdef _WIN32
  ::closesocket(s);
#else
  ::close(s);
#endif
}

// On failure, ip is empty and port is 0.
void peer_address(Socket s, std::string& ip, int& port) {
  sockaddr_storage a{};
  socklen_t length = sizeof a;
  ip.clear();
  port = 0;
  if (::getpeername(s, reinterpret_cast<sockaddr*>(&a), &length) == 0) address_of(a, ip, port);
}

// This behaves like peer_address but for this end of the socket.
void local_address(Socket s, std::string& ip, int& port) {
  sockaddr_storage a{};
  socklen_t length = sizeof a;
  ip.clear();
  port = 0;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0) address_of(a, ip, port);
}

}  // namespace compactor::serve::net
