// Arbitrary bytes as a request frame to the device simulator: taken apart as an RTU or a TCP
// frame as the simulator's server does, and, where they make a request, answered by a bus of
// simulated devices built from the template sources. Besides the sanitizers, the rules checked:
// a write request's values match its quantity, and every RTU answer carries a valid check field
// and the station that was asked.
//
// Input: one byte (bit 0: RTU or TCP framing; the rest: the time in seconds the live values
// move to), then the frame.
#include "modbus_adu.h"
#include "simulated_bus.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void Fail(const char* rule) {
    std::fprintf(stderr, "simulator rule broken: %s\n", rule);
    std::abort();
}

// The template database, built once from the SQL sources as the build builds devices.db.
std::string BuildTemplateDatabase() {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("devsim-fuzz-" + std::to_string(getpid()) + ".db"))
                                 .string();
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        Fail("the template database opens");
    std::vector<std::filesystem::path> sources;
    for (const auto& entry : std::filesystem::directory_iterator(PARSETTA_TEMPLATE_SQL_DIR))
        if (entry.path().extension() == ".sql")
            sources.push_back(entry.path());
    std::sort(sources.begin(), sources.end());
    for (const auto& source : sources) {
        std::ifstream in(source);
        std::stringstream sql;
        sql << in.rdbuf();
        if (sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            Fail("the template sources run");
    }
    sqlite3_close(db);
    return path;
}

// Devices as the simulator makes them, kept as prototypes: each input gets fresh copies, so
// what one input writes never changes how the next is answered.
struct TPrototypes {
    TPrototypes() {
        const std::string db = BuildTemplateDatabase();
        const struct {
            const char* type;
            uint8_t address;
        } devices[] = {{"000D", 1}, {"0008", 2}, {"0002", 3}};
        for (const auto& d : devices)
            Devices.push_back(std::make_unique<TSimulatedDevice>(
                TDeviceTemplate::Load(db, d.type, ""), d.address, "SN" + std::string(d.type)));
        std::filesystem::remove(db);
    }
    std::vector<std::unique_ptr<TSimulatedDevice>> Devices;
};

void CheckRequest(const TBusRequest& request) {
    if (request.malformed)
        return;
    if (request.function == 16 && request.values.size() != request.quantity)
        Fail("a write's values match its quantity");
    if (request.function == 6 && request.values.size() != 1)
        Fail("a single write carries one value");
}

void CheckRtuAnswer(const TBusRequest& request, const std::vector<uint8_t>& answer) {
    if (answer.empty())
        return;
    if (!TModbusAdu::RtuCheckFieldValid(answer.data(), static_cast<int>(answer.size())))
        Fail("an answer carries a valid check field");
    if (answer[0] != request.station)
        Fail("an answer comes from the station asked");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TPrototypes prototypes;
    if (size < 2)
        return 0;
    const bool rtu = data[0] & 1;
    const double t = data[0] >> 1;
    const uint8_t* frame = data + 1;
    const int length = static_cast<int>(size - 1);

    if (rtu) {
        TModbusAdu::RtuRequestLength(frame, length);
        TModbusAdu::RtuCheckFieldValid(frame, length);
    }
    const TBusRequest request = TModbusAdu::Parse(frame, length, rtu ? 1 : 7);
    CheckRequest(request);
    if (request.malformed)
        return 0;
    TSimulatedBus bus(/*serviceInterface=*/false, /*answerAbsent=*/!rtu);
    for (const auto& device : prototypes.Devices)
        bus.Add(std::make_unique<TSimulatedDevice>(*device));
    const TBusReply reply = bus.Process(request, t, nullptr);
    if (rtu)
        CheckRtuAnswer(request, TModbusAdu::RtuAnswer(request, reply));
    return 0;
}
