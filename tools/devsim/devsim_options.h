#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One --device TYPE[@ADDRESS][,SETTING...] argument; the settings are version=HHHH, rfid=TEXT,
// baud=N, framing=8E1|8O1|8N2|8N1, delay=MS and fault=crc.
struct TDeviceArgument {
    std::string typeCode; // four hexadecimal digits
    uint8_t address = 1;
    std::string version;                  // empty: the newest the template knows
    std::string rfid;                     // empty: a unique text is made up
    std::optional<uint16_t> rateIndex;    // empty: the template's bus settings
    std::optional<uint16_t> framingIndex; // empty: the template's bus settings
    std::optional<uint16_t> delayMs;      // response delay; empty: the template's
    bool corruptChecks = false;           // answers with a wrong check field (RTU)
};

// The command line of parsetta-devsim:
//   parsetta-devsim [--db PATH] (--tcp [HOST:]PORT | --rtu-tcp [HOST:]PORT | --rtu DEVICE |
//                   --pty LINK) [--service] [--verbose] [--pace]
//                   --device TYPE[@ADDRESS][,SETTING...] ...
struct TDevsimOptions {
    enum TTransport { NoTransport, Tcp, Rtu, Pty, RtuTcp };

    std::string dbPath;
    TTransport transport = NoTransport;
    std::string host = "127.0.0.1";
    int port = 0;
    std::string path; // serial device or pseudo-terminal link
    bool service = false;
    bool verbose = false;
    bool pace = false; // answers leave at the pace of a real line (RTU)
    bool help = false;
    bool version = false;
    std::vector<TDeviceArgument> devices;

    // False with a message in error when the arguments are not a valid command line.
    static bool Parse(const std::vector<std::string>& args, TDevsimOptions& options,
                      std::string& error);
    static const char* Usage();
};
