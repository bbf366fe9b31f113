#pragma once
// A device that misbehaves on purpose: it serves a loopback TCP listener (one connection after
// the other) or the device end of a pseudo-terminal in a thread of its own, reads each request
// whole and answers it as a script says: in pieces with pauses, not at all, or with a flood.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct TPeerPiece {
    int DelayMs = 0; // pause before the piece
    std::vector<std::uint8_t> Bytes;
    int RepeatForMs = 0; // above 0: the bytes again and again for this long (a flood)
};
using TPeerAnswer = std::vector<TPeerPiece>;
// The answer to a request; index counts the requests from 0 over every connection.
using TPeerScript = std::function<TPeerAnswer(const std::vector<std::uint8_t>& request, int index)>;

// A whole answer at once, and one byte after the other with a pause before each.
TPeerAnswer AtOnce(std::vector<std::uint8_t> bytes, int delayMs = 0);
TPeerAnswer Dripping(const std::vector<std::uint8_t>& bytes, int pauseMs);

class TScriptedPeer {
public:
    enum TMedium { Tcp, Pty };

    TScriptedPeer(TMedium medium, TPeerScript script);
    ~TScriptedPeer();
    TScriptedPeer(const TScriptedPeer&) = delete;
    TScriptedPeer& operator=(const TScriptedPeer&) = delete;

    int Port() const { return PortNumber; }            // TCP
    const std::string& Device() const { return Path; } // pseudo-terminal for the port to open
    int Connections() const { return ConnectionCount.load(); }
    int Requests() const { return RequestCount.load(); }

private:
    void ServeTcp();
    void Serve(int fd);
    bool ReadRequest(int fd, std::vector<std::uint8_t>& request);
    std::size_t Missing(const std::vector<std::uint8_t>& request) const;
    bool Answer(int fd, const TPeerAnswer& answer);
    bool Send(int fd, const std::vector<std::uint8_t>& bytes);
    bool Pause(int fd, int ms) const;

    TMedium Medium;
    TPeerScript Script;
    int Listener = -1;
    int PortNumber = 0;
    int PtyMaster = -1;
    int PtySlave = -1; // kept open, so that the device end never sees a hang-up between opens
    std::string Path;
    std::atomic<int> ConnectionCount{0};
    std::atomic<int> RequestCount{0};
    std::atomic<bool> Stop{false};
    std::thread Thread;
};
