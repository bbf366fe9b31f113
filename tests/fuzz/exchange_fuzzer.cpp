// Whole request-answer exchanges of the RTU and the TCP driver over a port on its own clock: the
// answers arrive in fuzzed pieces at fuzzed times, late enough to pass into the next request,
// cut, split or flooding, so the header, remainder, drain and abandon paths all run. Besides
// the sanitizers, three rules are checked after every exchange:
//   - a read that succeeds gives exactly the values the answer carried, no others;
//   - an exchange ends within the time its medium allows (no wait past the time-out);
//   - an answer that went wrong on a stream leaves nothing behind for the next request.
//
// Input: 8 bytes of request, then pieces: a control byte (low 5 bits: length, high 3 bits:
// delay before it: 0, 1, 5, 20, 100, 300 or 1000 ms; 7 ends the answer of this request and
// starts that of the next), then the piece's bytes. Up to three requests per input.
#include "modbus/modbus_rtu_driver.h"
#include "modbus/modbus_tcp_driver.h"
#include "timed_port.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// A driver without its worker threads (nothing here scans in the background), made anew for
// every input so that its transaction identifiers start at 0 as the inputs expect.
template <class Driver> class TFuzzDriver : public Driver {
public:
    TFuzzDriver() : Driver(TDeferWorkers{}) {}
    ~TFuzzDriver() override { this->DestroyDriver(); }
    using TModBusDriver::ReadValues;
    using TModBusDriver::WriteValues;
};

// The ports live as long as the fuzzer: each starts its notification thread once.
TTimedPort& PortFor(bool stream) {
    static TTimedPort streamPort(TTimedPort::mStream);
    static TTimedPort linePort(TTimedPort::mLine);
    TTimedPort& port = stream ? streamPort : linePort;
    if (!port.Active())
        port.SetActive(true);
    return port;
}

constexpr int kFunctions[] = {1, 2, 3, 4, 5, 6, 7, 15, 16};
constexpr int64_t kDelays[] = {0, 1, 5, 20, 100, 300, 1000};
constexpr int kMaxRequests = 3;

void Fail(const char* rule) {
    std::fprintf(stderr, "exchange rule broken: %s\n", rule);
    std::abort();
}

// The answers of the input, one list of pieces per request.
std::vector<std::vector<TTimedPort::TPiece>> Answers(const uint8_t* data, size_t size) {
    std::vector<std::vector<TTimedPort::TPiece>> answers(1);
    for (size_t i = 0; i < size && answers.size() <= kMaxRequests;) {
        const uint8_t control = data[i++];
        const int delay = control >> 5;
        if (delay == 7) {
            answers.emplace_back();
            continue;
        }
        const size_t length = std::min<size_t>(control & 0x1F, size - i);
        answers.back().push_back({kDelays[delay], BYTES(data + i, data + i + length)});
        i += length;
    }
    return answers;
}

// What a successful read must give: the values in the answer the port delivered.
void CheckValues(int function, const TTagRec& tagRec, const BYTES& answer, size_t dataAt,
                 const TArrayOfDouble& values) {
    if (values.size() != static_cast<size_t>(tagRec.WordCount))
        Fail("a successful read gives as many values as asked");
    for (size_t i = 0; i < values.size(); ++i) {
        double expected = 0;
        if (function <= 2) {
            if (dataAt + i / 8 >= answer.size())
                Fail("a bit beyond the answer");
            expected = (answer[dataAt + i / 8] >> (i % 8)) & 1;
        } else {
            if (dataAt + 2 * i + 1 >= answer.size())
                Fail("a register beyond the answer");
            expected = answer[dataAt + 2 * i] << 8 | answer[dataAt + 2 * i + 1];
        }
        if (values[i] != expected)
            Fail("a value the device did not send");
    }
}

template <class Driver> void RunExchanges(const uint8_t* data, size_t size, bool stream) {
    TTagRec tagRec;
    tagRec.PLCStation = data[2] % 3; // 0 is a broadcast on RTU
    tagRec.MemReadFunction = tagRec.MemWriteFunction = kFunctions[(data[1] & 0x7F) % 9];
    tagRec.MemAddress = data[3] << 8 | data[4];
    tagRec.WordCount = 1 + (data[5] << 8 | data[6]) % 2000;
    tagRec.TimeoutMs = data[7] & 0x80 ? 10 + (data[7] & 0x7F) * 10 : 0;
    const bool write = data[1] & 0x80;
    const int32_t portTimeout = 500;

    TTimedPort& port = PortFor(stream);
    port.Reset(portTimeout);
    TFuzzDriver<Driver> driver;
    driver.SetReadSomethingAlways(false);
    driver.SetCommunicationPort(&port);
    const auto answers = Answers(data + 8, size - 8);
    for (const auto& answer : answers)
        port.QueueAnswer(answer);

    const int32_t timeout = tagRec.TimeoutMs > 0 ? tagRec.TimeoutMs : portTimeout;
    const size_t dataAt = stream ? 9 : 3;
    for (size_t n = 0; n < answers.size(); ++n) {
        const int64_t start = port.Now();
        const int reconnects = port.Reconnects();
        TArrayOfDouble values;
        const TProtocolIOResult result =
            write ? driver.WriteValues(tagRec, TArrayOfDouble(tagRec.WordCount, 1.0), true)
                  : driver.ReadValues(tagRec, values, true);
        const int64_t took = port.Now() - start;
        if (stream ? took > timeout + 2 : took > port.LineExchangeBoundMs(260))
            Fail("an exchange ends within its time-out");
        const bool broken = result == ioEmptyPacket || result == ioTimeOut || result == ioCommError;
        if (stream && broken && port.Reconnects() == reconnects)
            Fail("a broken answer on a stream drops the connection");
        if (result == ioOk && !write && tagRec.MemReadFunction <= 4)
            CheckValues(tagRec.MemReadFunction, tagRec, port.Delivered(), dataAt, values);
    }
    driver.SetCommunicationPort(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8)
        return 0;
    if (data[0] & 1)
        RunExchanges<TModBusTCPDriver>(data, size, true);
    else
        RunExchanges<TModBusRTUDriver>(data, size, false);
    return 0;
}
