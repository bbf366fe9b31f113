#include "scripted_peer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kStepMs = 10; // how often the serving thread looks at the stop flag

// 1 readable, 0 nothing within the time, -1 the other end is gone.
int WaitReadable(int fd, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, timeoutMs);
    if (ready <= 0)
        return 0;
    return (entry.revents & POLLIN) ? 1 : -1;
}

} // namespace

TPeerAnswer AtOnce(std::vector<std::uint8_t> bytes, int delayMs) {
    return {TPeerPiece{delayMs, std::move(bytes), 0}};
}

TPeerAnswer Dripping(const std::vector<std::uint8_t>& bytes, int pauseMs) {
    TPeerAnswer answer;
    for (std::uint8_t byte : bytes)
        answer.push_back(TPeerPiece{pauseMs, {byte}, 0});
    return answer;
}

TScriptedPeer::TScriptedPeer(TMedium medium, TPeerScript script)
    : Medium(medium), Script(std::move(script)) {
    if (medium == Tcp) {
        Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(Listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(Listener, 4) != 0 ||
            ::getsockname(Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("scripted peer: cannot listen on loopback");
        PortNumber = ntohs(address.sin_port);
        Thread = std::thread([this] { ServeTcp(); });
        return;
    }
    termios raw{};
    ::cfmakeraw(&raw);
    char name[256] = {};
    if (::openpty(&PtyMaster, &PtySlave, name, &raw, nullptr) != 0)
        throw std::runtime_error("scripted peer: openpty failed");
    Path = name;
    ::fcntl(PtyMaster, F_SETFL, ::fcntl(PtyMaster, F_GETFL) | O_NONBLOCK);
    Thread = std::thread([this] { Serve(PtyMaster); });
}

TScriptedPeer::~TScriptedPeer() {
    Stop = true;
    Thread.join();
    for (int fd : {Listener, PtyMaster, PtySlave})
        if (fd >= 0)
            ::close(fd);
}

void TScriptedPeer::ServeTcp() {
    while (!Stop) {
        if (WaitReadable(Listener, kStepMs) != 1)
            continue;
        const int client = ::accept4(Listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++ConnectionCount;
        Serve(client);
        ::close(client);
    }
}

// Serves requests until the peer stops or, over TCP, the other end closes the connection.
void TScriptedPeer::Serve(int fd) {
    std::vector<std::uint8_t> request;
    while (!Stop) {
        const bool answered =
            ReadRequest(fd, request) && Answer(fd, Script(request, RequestCount++));
        if (!answered && Medium == Tcp)
            return;
    }
}

// Bytes still missing of a TCP request: its MBAP header, then as many as its length field says.
std::size_t TScriptedPeer::Missing(const std::vector<std::uint8_t>& request) const {
    if (request.size() < 6)
        return 6 - request.size();
    const std::size_t total = 6u + (request[4] << 8 | request[5]);
    return total > request.size() ? total - request.size() : 0;
}

// A TCP request is as long as its MBAP header says; an RTU request arrives in one piece, so it
// ends when the line stays quiet for a moment.
bool TScriptedPeer::ReadRequest(int fd, std::vector<std::uint8_t>& request) {
    request.clear();
    while (!Stop) {
        const bool quietEndsIt = Medium == Pty && !request.empty();
        const int ready = WaitReadable(fd, quietEndsIt ? 5 : kStepMs);
        if (ready < 0)
            return false;
        if (ready == 0) {
            if (quietEndsIt)
                return true;
            continue;
        }
        std::uint8_t buffer[512];
        const std::size_t want = Medium == Tcp ? Missing(request) : sizeof(buffer);
        const ssize_t n = ::read(fd, buffer, std::min(want, sizeof(buffer)));
        if (n <= 0)
            return false;
        request.insert(request.end(), buffer, buffer + n);
        if (Medium == Tcp && Missing(request) == 0)
            return true;
    }
    return false;
}

bool TScriptedPeer::Answer(int fd, const TPeerAnswer& answer) {
    for (const TPeerPiece& piece : answer) {
        if (!Pause(fd, piece.DelayMs))
            return false;
        const auto end = Clock::now() + std::chrono::milliseconds(piece.RepeatForMs);
        do {
            if (!Send(fd, piece.Bytes))
                return false;
        } while (!Stop && Clock::now() < end);
    }
    return true;
}

bool TScriptedPeer::Send(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && !Stop) {
        const ssize_t n = Medium == Tcp
                              ? ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                              : ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        pollfd entry{fd, POLLOUT, 0};
        ::poll(&entry, 1, kStepMs);
    }
    return done == bytes.size();
}

// Waits, and tells whether to go on: not when the peer stops or the master closed the
// connection (so that a dripping answer to a master that gave up does not hold the next one).
bool TScriptedPeer::Pause(int fd, int ms) const {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!Stop) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        pollfd entry{fd, POLLRDHUP, 0};
        const int wait = static_cast<int>(std::clamp<long>(left.count(), 0, kStepMs));
        if (::poll(&entry, 1, wait) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) &&
            Medium == Tcp)
            return false;
        if (left.count() <= 0)
            return true;
    }
    return false;
}
