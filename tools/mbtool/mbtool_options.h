#pragma once
// Command line of parsetta-mbtool (options before or after the command):
//   parsetta-mbtool (--tcp HOST[:PORT] | --rtu-tcp HOST[:PORT] |
//                    --rtu DEVICE [--baud N] [--parity E|O|N] [--stop 1|2])
//                   [--unit N] [--timeout MS] [--log FILE] COMMAND
// COMMAND: read ADDRESS COUNT | read-coils ADDRESS COUNT | write ADDRESS VALUE... |
//          write-coils ADDRESS BIT... |
//          scan [--from N] [--to N] [--probe-timeout MS] [--try-baud LIST] [--try-framing LIST]

#include <cstdint>
#include <string>
#include <vector>

enum TMbToolCommand { mcRead, mcReadCoils, mcWrite, mcWriteCoils, mcScan };

struct TMbToolOptions {
    bool Tcp = false;        // over a TCP connection: Modbus TCP, or RTU frames with RtuOverTcp
    bool RtuOverTcp = false; // RTU frames to a serial device server (--rtu-tcp)
    std::string Host;
    int Port = 502;
    std::string Device;
    int Baud = 19200;
    char Parity = 'E';
    int StopBits = 1;
    int Unit = 1;
    int TimeoutMs = 1000;
    std::string LogFile;
    TMbToolCommand Command = mcRead;
    int Address = 0;
    int Count = 0;              // read commands
    std::vector<double> Values; // write commands
    // scan
    int ScanFrom = 1;
    int ScanTo = 247;
    int ProbeTimeoutMs = 0; // 0: derived from each line
    std::vector<int> TryBauds;
    std::vector<std::string> TryFramings; // 8E1, 8O1, 8N2, 8N1
    bool ScanOptionsGiven = false;
    bool Help = false;
    bool Version = false;
};

// Fills options from argv[1..]; on failure returns false with a short reason in error.
bool ParseMbToolArgs(const std::vector<std::string>& args, TMbToolOptions& options,
                     std::string& error);

extern const char* const kMbToolUsage;
