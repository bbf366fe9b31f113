#include "modbus_slave_server.h"

#include "modbus_adu.h"
#include "pseudo_terminal.h"

#include <modbus.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int PollMilliseconds = 200;
// A TCP client that does not read its answers: they wait in a small send buffer, and a send that
// cannot go on for this long drops the connection. Clients beyond the cap are refused.
constexpr int kSendTimeoutMs = 2000;
constexpr int kSendBufferBytes = 16384;
constexpr size_t kMaxTcpClients = 32;
// RTU over TCP: bytes that make no whole frame within this silence are dropped, as a serial
// device server's line would end the frame there.
constexpr int kRtuTcpFrameGapMs = 50;

struct TContextDeleter {
    void operator()(modbus_t* ctx) const { modbus_free(ctx); }
};
using TContext = std::unique_ptr<modbus_t, TContextDeleter>;

struct TMappingDeleter {
    void operator()(modbus_mapping_t* mapping) const { modbus_mapping_free(mapping); }
};

// A socket or descriptor this server opened and closes.
class TFd {
public:
    explicit TFd(int fd = -1) : fd(fd) {}
    ~TFd() {
        if (fd >= 0)
            close(fd);
    }
    TFd(TFd&& other) noexcept : fd(other.fd) { other.fd = -1; }
    TFd& operator=(TFd&& other) noexcept {
        std::swap(fd, other.fd);
        return *this;
    }
    int Get() const { return fd; }

private:
    int fd;
};

std::runtime_error ModbusError(const std::string& what) {
    return std::runtime_error(what + ": " + modbus_strerror(errno));
}

// The settings the line is opened with: the service interface runs at 9600 8E1, a bus at the
// rate and framing of its first device. On a pseudo-terminal the master chooses the settings;
// these only fill the libmodbus contexts.
TSimLine OpeningLine(const TSimulatedBus& bus) {
    return bus.Devices().empty() ? TSimLine{} : bus.LineOf(*bus.Devices().front());
}

void Sleep(int milliseconds) {
    if (milliseconds > 0)
        usleep(static_cast<useconds_t>(milliseconds) * 1000);
}

} // namespace

// A TCP connection and the thread that serves it.
struct TTcpClient {
    TFd fd;
    std::thread thread;
    std::atomic<bool> done{false};
};

struct TModbusSlaveServer::TState {
    TContext tcp;
    TFd listener;
    std::list<std::unique_ptr<TTcpClient>> clients; // the accepting thread's
    std::mutex busMutex;
    std::unique_ptr<TPseudoTerminal> pty;
    TContext line;   // owns the serial device (--rtu)
    TContext worker; // receives and answers on the line
    TSimLine settings;
    TLineView carries; // which parity flags the line keeps
    int lineFd = -1;
    std::chrono::steady_clock::time_point requestArrived; // of the RTU request being served
};

TModbusSlaveServer::TModbusSlaveServer(TSimulatedBus& bus, const TDevsimOptions& options)
    : bus(bus), options(options), state(std::make_unique<TState>()),
      started(std::chrono::steady_clock::now()) {}

TModbusSlaveServer::~TModbusSlaveServer() {
    if (state->tcp)
        modbus_set_socket(state->tcp.get(), -1); // the sockets are closed by their owners
    if (state->worker)
        modbus_set_socket(state->worker.get(), -1);
    if (state->line)
        modbus_close(state->line.get());
}

std::string TModbusSlaveServer::Open() {
    const bool tcp =
        options.transport == TDevsimOptions::Tcp || options.transport == TDevsimOptions::RtuTcp;
    return tcp ? OpenTcp() : OpenRtu();
}

std::string TModbusSlaveServer::OpenTcp() {
    const std::string host = options.host == "localhost" ? "127.0.0.1" : options.host;
    state->tcp.reset(modbus_new_tcp(host.c_str(), options.port));
    if (!state->tcp)
        throw ModbusError("Modbus TCP on " + host);
    state->listener = TFd(modbus_tcp_listen(state->tcp.get(), 8));
    if (state->listener.Get() < 0)
        throw ModbusError("Modbus TCP on " + host + ":" + std::to_string(options.port));
    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    getsockname(state->listener.Get(), reinterpret_cast<sockaddr*>(&bound), &size);
    const char* what =
        options.transport == TDevsimOptions::RtuTcp ? "Modbus RTU over TCP on " : "Modbus TCP on ";
    return what + host + ":" + std::to_string(ntohs(bound.sin_port));
}

std::string TModbusSlaveServer::OpenRtu() {
    state->settings = OpeningLine(bus);
    const TSimLine& line = state->settings;
    std::string where;
    if (options.transport == TDevsimOptions::Pty) {
        state->pty = std::make_unique<TPseudoTerminal>(options.path);
        state->lineFd = state->pty->MasterFd();
        where = options.path + " (pseudo-terminal " + state->pty->TerminalPath() + ")";
    } else {
        state->line.reset(
            modbus_new_rtu(options.path.c_str(), line.baud, line.parity, 8, line.stopBits));
        if (!state->line || modbus_connect(state->line.get()) != 0)
            throw ModbusError("Modbus RTU on " + options.path);
        state->lineFd = modbus_get_socket(state->line.get());
        where = options.path;
    }
    state->carries = ParityCarriedBy(state->lineFd);
    RenewRtuWorker(bus.Devices().front()->Address());
    if (options.transport == TDevsimOptions::Pty)
        return "Modbus RTU on " + where + ", each station at its own line settings";
    return "Modbus RTU on " + where + ", " + std::to_string(line.baud) + " baud 8" + line.parity +
           std::to_string(line.stopBits);
}

// libmodbus's RTU slave answers one station and, after a request for another one, takes the
// next frame for that station's reply and drops it. The simulated stations share the line, so
// a fresh receiving context follows every request for a station it did not expect.
void TModbusSlaveServer::RenewRtuWorker(int station) {
    if (state->worker)
        modbus_set_socket(state->worker.get(), -1);
    const TSimLine& line = state->settings;
    state->worker.reset(
        modbus_new_rtu(options.path.c_str(), line.baud, line.parity, 8, line.stopBits));
    if (!state->worker)
        throw ModbusError("Modbus RTU context");
    modbus_set_slave(state->worker.get(), station);
    modbus_set_socket(state->worker.get(), state->lineFd);
}

void TModbusSlaveServer::Run(const std::atomic<bool>& stop) {
    if (options.transport == TDevsimOptions::Tcp || options.transport == TDevsimOptions::RtuTcp)
        RunTcp(stop);
    else
        RunRtu(stop);
}

void TModbusSlaveServer::RunTcp(const std::atomic<bool>& stop) {
    auto& clients = state->clients;
    while (!stop) {
        clients.remove_if([](const std::unique_ptr<TTcpClient>& client) {
            if (!client->done)
                return false;
            client->thread.join();
            return true;
        });
        pollfd listening{state->listener.Get(), POLLIN, 0};
        if (poll(&listening, 1, PollMilliseconds) <= 0 || !(listening.revents & POLLIN))
            continue;
        TFd fd(accept4(state->listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (fd.Get() < 0 || clients.size() >= kMaxTcpClients)
            continue; // refused: closed at once
        const timeval sendTimeout{kSendTimeoutMs / 1000, (kSendTimeoutMs % 1000) * 1000};
        setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
        setsockopt(fd.Get(), SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
        auto client = std::make_unique<TTcpClient>();
        client->fd = std::move(fd);
        TTcpClient& served = *client;
        client->thread = std::thread([this, &served, &stop] {
            if (options.transport == TDevsimOptions::RtuTcp)
                ServeRtuTcpClient(served.fd.Get(), stop);
            else
                ServeTcpClient(served.fd.Get(), stop);
            served.done = true;
        });
        clients.push_back(std::move(client));
    }
    // A client thread may wait in a receive or a send: the shutdown ends both.
    for (auto& client : clients)
        shutdown(client->fd.Get(), SHUT_RDWR);
    for (auto& client : clients)
        client->thread.join();
    clients.clear();
}

// One client's requests, each answered before the next is read, until the client closes the
// connection, sends a broken frame, stops taking its answers, or the simulator stops.
void TModbusSlaveServer::ServeTcpClient(int fd, const std::atomic<bool>& stop) {
    TContext ctx(modbus_new_tcp("127.0.0.1", 0));
    if (!ctx)
        return;
    modbus_set_socket(ctx.get(), fd);
    std::vector<uint8_t> adu(MODBUS_TCP_MAX_ADU_LENGTH);
    const int header = modbus_get_header_length(ctx.get());
    while (!stop) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, PollMilliseconds) <= 0)
            continue;
        const int length = modbus_receive(ctx.get(), adu.data());
        if (length < 0)
            break;
        if (length > 0 && !Serve(ctx.get(), adu.data(), length,
                                 TModbusAdu::Parse(adu.data(), length, header), nullptr))
            break;
    }
    modbus_set_socket(ctx.get(), -1); // the descriptor is the client's
}

// One client's RTU frames, each answered before the next is taken, until the client closes the
// connection, stops taking its answers, or the simulator stops. A frame is whole when its
// function's length has arrived; the rest of a frame that fails its check field, and bytes that
// stay without a whole frame for kRtuTcpFrameGapMs, are dropped and counted as a bad frame.
void TModbusSlaveServer::ServeRtuTcpClient(int fd, const std::atomic<bool>& stop) {
    std::vector<uint8_t> pending;
    uint8_t chunk[512];
    while (!stop) {
        pollfd readable{fd, POLLIN, 0};
        const int ready =
            poll(&readable, 1, pending.empty() ? PollMilliseconds : kRtuTcpFrameGapMs);
        if (ready < 0)
            break;
        if (ready == 0) {
            if (!pending.empty())
                CountBadFrame();
            pending.clear();
            continue;
        }
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        pending.insert(pending.end(), chunk, chunk + n);
        if (!ServeRtuFrames(fd, pending))
            break;
    }
}

// Answers every whole frame at the front of pending; false when an answer could not be sent.
bool TModbusSlaveServer::ServeRtuFrames(int fd, std::vector<uint8_t>& pending) {
    for (;;) {
        const int available = static_cast<int>(pending.size());
        const int length = TModbusAdu::RtuFrameLength(pending.data(), available);
        if (length == 0 || length > available)
            return true;
        if (length < 0 || !TModbusAdu::RtuCheckFieldValid(pending.data(), length)) {
            CountBadFrame(); // what follows a broken frame cannot be told apart from it
            pending.clear();
            return true;
        }
        const TBusRequest request = TModbusAdu::Parse(pending.data(), length, 1);
        pending.erase(pending.begin(), pending.begin() + length);
        const TBusReply reply = Process(request, nullptr);
        std::vector<uint8_t> frame = TModbusAdu::RtuAnswer(request, reply);
        if (frame.empty())
            continue;
        Sleep(reply.delayMs);
        if (reply.corruptCheck)
            frame.back() = static_cast<uint8_t>(~frame.back());
        if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(frame.size()))
            return false;
    }
}

void TModbusSlaveServer::CountBadFrame() {
    std::lock_guard lock(state->busMutex);
    bus.CountBadFrame();
}

void TModbusSlaveServer::RunRtu(const std::atomic<bool>& stop) {
    while (!stop) {
        pollfd fd{state->lineFd, POLLIN, 0};
        if (poll(&fd, 1, PollMilliseconds) > 0 && (fd.revents & POLLIN))
            ReceiveRtu();
        else if (fd.revents & (POLLHUP | POLLERR))
            usleep(PollMilliseconds * 1000); // no terminal end open: wait for a master
    }
}

void TModbusSlaveServer::ReceiveRtu() {
    std::vector<uint8_t> adu(MODBUS_RTU_MAX_ADU_LENGTH);
    modbus_t* worker = state->worker.get();
    const int length = modbus_receive(worker, adu.data());
    state->requestArrived = std::chrono::steady_clock::now();
    // The master has set its line before it sent the request: read what it shows now.
    const TLineView line = ViewOfTerminal(state->lineFd, state->carries);
    if (length > 0) {
        Serve(worker, adu.data(), length, TModbusAdu::Parse(adu.data(), length, 1), &line);
        return;
    }
    if (length < 0) {
        if (errno == EMBBADCRC)
            bus.CountBadFrame();
        modbus_flush(worker);
        return;
    }
    // A frame for another station: libmodbus read it whole but did not check it.
    const int station = adu[0];
    const int frameLength = TModbusAdu::RtuRequestLength(adu.data(), static_cast<int>(adu.size()));
    if (frameLength > 0 && !TModbusAdu::RtuCheckFieldValid(adu.data(), frameLength)) {
        bus.CountBadFrame();
    } else {
        TBusRequest request = TModbusAdu::Parse(adu.data(), frameLength > 0 ? frameLength : 2, 1);
        Serve(worker, adu.data(), frameLength > 0 ? frameLength : 4, request, &line);
    }
    RenewRtuWorker(station >= 1 && station <= 247 ? station : bus.Devices().front()->Address());
}

// False when the answer could not be sent.
bool TModbusSlaveServer::Serve(modbus_t* ctx, const uint8_t* adu, int length,
                               const TBusRequest& request, const TLineView* line) {
    return Reply(ctx, adu, length, request, Process(request, line));
}

TBusReply TModbusSlaveServer::Process(const TBusRequest& request, const TLineView* line) {
    const double t =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::lock_guard lock(state->busMutex);
    TBusReply reply = bus.Process(request, t, line);
    if (options.verbose)
        LogRequest(request, reply);
    return reply;
}

bool TModbusSlaveServer::Reply(modbus_t* ctx, const uint8_t* adu, int length,
                               const TBusRequest& request, const TBusReply& reply) {
    if (reply.kind == TBusReply::NoReply)
        return true;
    if (options.pace && options.transport != TDevsimOptions::Tcp)
        WaitForWireTime(length, request, reply);
    else
        Sleep(reply.delayMs);
    if (reply.corruptCheck && options.transport != TDevsimOptions::Tcp) {
        SendCorrupted(request, reply);
        return true;
    }
    modbus_set_slave(ctx, request.station);
    if (reply.kind == TBusReply::Exception)
        return modbus_reply_exception(ctx, adu, static_cast<unsigned>(reply.exception)) >= 0;
    // A mapping of exactly the registers asked for: libmodbus builds the answer from it.
    const int count = reply.kind == TBusReply::Registers ? static_cast<int>(reply.values.size())
                                                         : static_cast<int>(request.values.size());
    std::unique_ptr<modbus_mapping_t, TMappingDeleter> mapping(
        modbus_mapping_new_start_address(0, 0, 0, 0, request.address, count, 0, 0));
    if (!mapping)
        return true;
    for (int i = 0; i < count && reply.kind == TBusReply::Registers; ++i)
        mapping->tab_registers[i] = reply.values[static_cast<size_t>(i)];
    return modbus_reply(ctx, adu, length, mapping.get()) >= 0;
}

// Holds the answer back until it would have fully arrived over a real line at the answering
// device's settings, counted from the arrival of the request.
void TModbusSlaveServer::WaitForWireTime(int requestBytes, const TBusRequest& request,
                                         const TBusReply& reply) const {
    const TSimulatedDevice* device = bus.Find(request.station);
    const TSimLine line = device ? bus.LineOf(*device) : state->settings;
    const int answerBytes = static_cast<int>(TModbusAdu::RtuAnswer(request, reply).size());
    const double due = AnswerArrivesMs(line, requestBytes, answerBytes, reply.delayMs);
    std::this_thread::sleep_until(state->requestArrived +
                                  std::chrono::microseconds(static_cast<int64_t>(due * 1000)));
}

// The answer a faulty device gives: the right frame with the last byte of its check field
// inverted, so the master sees a CRC error.
void TModbusSlaveServer::SendCorrupted(const TBusRequest& request, const TBusReply& reply) {
    std::vector<uint8_t> frame = TModbusAdu::RtuAnswer(request, reply);
    if (frame.empty())
        return;
    frame.back() = static_cast<uint8_t>(~frame.back());
    if (write(state->lineFd, frame.data(), frame.size()) < 0 && OnLog)
        OnLog(std::string("cannot answer: ") + std::strerror(errno));
}

void TModbusSlaveServer::LogRequest(const TBusRequest& request, const TBusReply& reply) const {
    if (!OnLog)
        return;
    std::string line = "station " + std::to_string(request.station) + " function " +
                       std::to_string(request.function) + " register " +
                       std::to_string(request.address) + " count " +
                       std::to_string(request.function == 6 ? 1 : request.quantity) + ": ";
    switch (reply.kind) {
    case TBusReply::Registers:
        line += "read";
        break;
    case TBusReply::Written:
        line += "written";
        break;
    case TBusReply::Exception:
        line += "exception " + std::to_string(reply.exception);
        break;
    case TBusReply::NoReply:
        line += "no answer";
        break;
    }
    OnLog(line);
}
