// The few socket calls the preview's server makes, the same on POSIX and on
// Windows: a listening socket on 127.0.0.1, non-blocking accepted sockets,
// waiting for one socket to be readable or writable, and closing. Every
// socket it hands out is non-blocking. The only code of serve/ that speaks to
// the platform's sockets directly.
// Depends on nothing of the project (and the platform's socket headers).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#endif

namespace compactor::serve::net {

#ifdef _WIN32
using Socket = SOCKET;
inline const Socket kNoSocket = INVALID_SOCKET;
#else
using Socket = int;
inline constexpr Socket kNoSocket = -1;
#endif

// A socket listening on 127.0.0.1:`port` (0: a free port) for this process
// alone, and the port it got; kNoSocket when it could not listen.
Socket listen_loopback(int port, int& bound_port);

// A connection waiting on `listener`, made non-blocking, or kNoSocket when
// none is waiting (or accepting failed).
Socket accept_one(Socket listener);

// What recv and send did: bytes moved, 0 when the peer closed (receive only),
// or one of these.
inline constexpr long kWouldBlock = -1;
inline constexpr long kFailed = -2;

long receive(Socket s, char* into, size_t most);
long send_some(Socket s, const char* bytes, size_t size);

// Waits until `s` is readable (or closed by its peer), or writable, at most
// `timeout`; true when it is.
bool wait_readable(Socket s, std::chrono::milliseconds timeout);
bool wait_writable(Socket s, std::chrono::milliseconds timeout);

// One entry of poll_sockets: the socket, whether it is waited on to be
// writable (else readable), and after the call whether it is (or has an
// error or was hung up). kNoSocket entries are left out.
struct Watch {
  Socket socket;
  bool writable = false;
  bool ready = false;
};
// Waits until one of `watches` is ready, at most `timeout`; marks those that
// are. False when the wait itself failed.
bool poll_sockets(std::vector<Watch>& watches, std::chrono::milliseconds timeout);

// Ends our side of the sending (the peer reads an end after what was sent).
void shutdown_sending(Socket s);
void close_socket(Socket s);

// The address and port of either end of `s`, as text and number.
void peer_address(Socket s, std::string& ip, int& port);
void local_address(Socket s, std::string& ip, int& port);

}  // namespace compactor::serve::net
