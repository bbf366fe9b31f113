/*
 * Opens, connects, waits on, reads from, writes to and closes non-blocking IPv4 client sockets
 * over POSIX calls. SocketOpen configures buffers, TCP_NODELAY and non-blocking mode. That mode
 * lets SocketConnect start a connect and wait for it within a time limit. Failures return -1 or
 * false, with errno saved or set so the caller sees the cause rather than a later call's error.
 */
#include "modbus/platform/ipv4_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Used as both the receive and the send buffer size, and as the bound on what SocketClose
// discards.
constexpr int kBufferSize = 16384;
// What can have arrived without being read: the receive buffer.
constexpr std::size_t kMaxDiscardOnClose = kBufferSize;

bool Configure(int fd, bool udp) {
    const int size = kBufferSize;
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size)) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size)) != 0)
        return false;
    // TCP_NODELAY applies to stream sockets only; UDP sockets skip it.
    if (!udp && ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) != 0)
        return false;
    const int flags = ::fcntl(fd, F_GETFL);
    // Non-blocking mode is set last. After it, connect returns EINPROGRESS and send and recv
    // report EAGAIN instead of waiting.
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// A dotted address as it stands; any other text is looked up by the system's resolver (hosts
// file, DNS, multicast DNS where configured), taking its first IPv4 address.
bool ResolveIPv4(const std::string& host, in_addr& address) {
    if (::inet_pton(AF_INET, host.c_str(), &address) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // AF_INET hints restrict the results to IPv4, and only the first entry is used.
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    // The result list is freed on return, after its first address has been copied.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, ::freeaddrinfo);
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    return true;
}

} // namespace

int SocketOpen(bool udp) {
    const int fd = ::socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC,
                            udp ? IPPROTO_UDP : IPPROTO_TCP);
    if (fd < 0)
        return -1;
    if (!Configure(fd, udp)) {
        // errno is saved across close so the caller sees why Configure failed.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool SocketConnect(int fd, const std::string& host, int port, int timeoutMs) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (!ResolveIPv4(host, address.sin_addr)) {
        errno = EHOSTUNREACH;
        return false;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        return true;
    // Any error other than EINPROGRESS is a failure right away; EINPROGRESS means the connection
    // completes when the socket becomes writable.
    if (errno != EINPROGRESS)
        return false;
    const int ready = SocketWait(fd, true, timeoutMs);
    // A time-out becomes ETIMEDOUT; a -1 keeps the errno that SocketWait left.
    if (ready == 0)
        errno = ETIMEDOUT;
    if (ready != 1)
        return false;
    // A refused connection also makes the socket writable; its error tells the two apart.
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return false;
    errno = error;
    return error == 0;
}

int SocketWait(int fd, bool writable, int timeoutMs) {
    const short wanted = writable ? POLLOUT : POLLIN;
    pollfd entry{fd, wanted, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return ready;
        // POLLHUP counts as ready, so the next receive returns 0 and the caller sees the peer's
        // close. Only POLLERR or POLLNVAL without the wanted event becomes ECONNRESET.
        if (entry.revents & (wanted | POLLHUP))
            return 1;
        errno = ECONNRESET;
        return -1;
    }
}

long SocketReceive(int fd, std::uint8_t* buffer, std::size_t size) {
    ssize_t n;
    do
        n = ::recv(fd, buffer, size, 0);
    while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

long SocketSend(int fd, const std::uint8_t* buffer, std::size_t size) {
    ssize_t n;
    do
        n = ::send(fd, buffer, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

bool SocketWouldBlock() {
    // Meaningful only right after a receive or send on the non-blocking socket has returned -1.
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

long SocketBytesWaiting(int fd) {
    int count = 0;
    if (::ioctl(fd, FIONREAD, &count) != 0)
        return -1;
    return count;
}

void SocketClose(int fd) {
    ::shutdown(fd, SHUT_WR);
    // Discards what the device sent and nobody read, but only what is there: a device that keeps
    // on sending must not hold the close.
    std::uint8_t scrap[4096];
    for (std::size_t dropped = 0; dropped < kMaxDiscardOnClose;) {
        // MSG_DONTWAIT reads only bytes already there. The loop stops at empty, at an error, at
        // the peer's close, or after kMaxDiscardOnClose bytes.
        const ssize_t n = ::recv(fd, scrap, sizeof(scrap), MSG_DONTWAIT);
        if (n <= 0)
            break;
        dropped += static_cast<std::size_t>(n);
    }
    ::close(fd);
}
