/*
 * Turns the arguments of parsetta-devsim into TDevsimOptions. Parse walks them in order and reads
 * the value after each option that takes one. It hands --device text to ParseDevice, which splits
 * off settings for ParseDeviceSetting, and --tcp or --rtu-tcp text to ParseTcp. SetTransport lets
 * only one transport be chosen, and Check tests the whole once every argument is read. Any failure
 * stops at once with a message in error; --help and --version end parsing as soon as they are
 * seen, so later arguments are never checked.
 */
#include "devsim_options.h"

#include "line_settings.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

// Exactly four characters, each a hexadecimal digit of either case: "0a1F" passes, while "0A1" and
// "0A1G" fail.
bool IsHexCode(const std::string& text) {
    return text.size() == 4 && std::all_of(text.begin(), text.end(),
                                           [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string Upper(std::string text) {
    // Upper-cases byte by byte with the C library's toupper, so "8e1" becomes "8E1" and "00ad"
    // becomes "00AD".
    std::transform(text.begin(), text.end(), text.begin(), ::toupper);
    return text;
}

// Takes only plain decimal digits, with no sign or spaces and at most six of them, so std::stoi
// cannot overflow. value is set even when it lies outside low..high, but the result is then false.
bool ParseNumber(const std::string& text, int low, int high, int& value) {
    if (text.empty() || text.size() > 6 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    value = std::stoi(text);
    return value >= low && value <= high;
}

// One SETTING of a --device argument.
bool ParseDeviceSetting(const std::string& part, TDeviceArgument& argument, std::string& error) {
    // A part without '=' gets an empty value, which no key accepts; only the exact text fault=crc,
    // compared as a whole part, gets through.
    const auto equals = part.find('=');
    const std::string key = part.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : part.substr(equals + 1);
    int number = 0;
    uint16_t index = 0;
    // A key given twice keeps its last value, since each match simply overwrites the field.
    if (key == "version" && IsHexCode(value)) {
        argument.version = Upper(value);
    } else if (key == "rfid" && !value.empty() && value.size() <= 20) {
        argument.rfid = value;
    } else if (key == "baud" && ParseNumber(value, 300, 115200, number) &&
               RateIndexOf(number, index)) {
        argument.rateIndex = index;
    } else if (key == "framing" && FramingIndexOf(Upper(value), index)) {
        argument.framingIndex = index;
    } else if (key == "delay" && ParseNumber(value, 0, 1000, number)) {
        argument.delayMs = static_cast<uint16_t>(number);
    } else if (part == "fault=crc") {
        argument.corruptChecks = true;
    } else {
        error = "unknown device setting (version=HHHH, rfid=TEXT of up to 20 characters, "
                "baud=300...115200, framing=8E1|8O1|8N2|8N1, delay=MS up to 1000, fault=crc): " +
                part;
        return false;
    }
    return true;
}

bool ParseDevice(const std::string& text, TDeviceArgument& argument, std::string& error) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Splits on every comma and keeps empty pieces, so "0006@3,,delay=5" gives three parts, and
    // the empty one then fails as an unknown setting. parts always holds at least one element, so
    // front() below always has one.
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        parts.push_back(text.substr(start, comma - start));
    parts.push_back(text.substr(start));

    const std::string& head = parts.front();
    const auto at = head.find('@');
    // Without '@', at is npos, the whole head is the type code and the address stays 1; "000d@12"
    // gives type 000D at address 12.
    argument.typeCode = Upper(head.substr(0, at));
    if (!IsHexCode(argument.typeCode)) {
        error = "device type must be four hexadecimal digits: " + head;
        return false;
    }
    int address = 1;
    if (at != std::string::npos && !ParseNumber(head.substr(at + 1), 1, 247, address)) {
        error = "device address must be 1 to 247: " + head;
        return false;
    }
    argument.address = static_cast<uint8_t>(address);
    for (size_t i = 1; i < parts.size(); ++i)
        if (!ParseDeviceSetting(parts[i], argument, error))
            return false;
    return true;
}

bool ParseTcp(const std::string& text, TDevsimOptions& options, std::string& error) {
    // The last colon splits host from port. With no colon, host keeps its default and the whole
    // text is the port. "localhost:0" gives host localhost and port 0; ":502" fails because the
    // host is then empty.
    const auto colon = text.rfind(':');
    if (colon != std::string::npos)
        options.host = text.substr(0, colon);
    if (!ParseNumber(text.substr(colon == std::string::npos ? 0 : colon + 1), 0, 65535,
                     options.port) ||
        options.host.empty()) {
        error = "--tcp and --rtu-tcp need [HOST:]PORT: " + text;
        return false;
    }
    return true;
}

bool SetTransport(TDevsimOptions& options, TDevsimOptions::TTransport transport,
                  std::string& error) {
    // A second transport option is refused rather than replacing the first.
    if (options.transport != TDevsimOptions::NoTransport) {
        error = "give exactly one of --tcp, --rtu-tcp, --rtu and --pty";
        return false;
    }
    options.transport = transport;
    return true;
}

// Only the first problem found is reported, in this order: no transport, no device, --service with
// other than one device, then duplicate addresses. The error.empty() test in the loop keeps an
// earlier message.
bool Check(const TDevsimOptions& options, std::string& error) {
    if (options.transport == TDevsimOptions::NoTransport)
        error = "give one of --tcp, --rtu-tcp, --rtu and --pty";
    else if (options.devices.empty())
        error = "give at least one --device";
    else if (options.service && options.devices.size() != 1)
        error = "--service needs exactly one device: the service interface belongs to one device";
    std::set<int> addresses;
    for (const TDeviceArgument& argument : options.devices)
        if (error.empty() && !addresses.insert(argument.address).second)
            error = "two devices at address " + std::to_string(argument.address);
    return error.empty();
}

} // namespace

bool TDevsimOptions::Parse(const std::vector<std::string>& args, TDevsimOptions& options,
                           std::string& error) {
    // Starts from the defaults, so a reused options object keeps nothing from an earlier parse.
    options = TDevsimOptions();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The missing-value test comes before the handlers, so each handler can take args[++i]
        // without reading past the end.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            // Returns before Check, so --help works even on an incomplete command line.
            return true;
        }
        if (arg == "--version") {
            options.version = true;
            return true;
        }
        if (arg == "--service") {
            options.service = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--pace") {
            options.pace = true;
        } else if ((arg == "--db" || arg == "--tcp" || arg == "--rtu-tcp" || arg == "--rtu" ||
                    arg == "--pty" || arg == "--device") &&
                   !hasValue) {
            error = arg + " needs a value";
            return false;
        } else if (arg == "--db") {
            options.dbPath = args[++i];
        } else if (arg == "--tcp" || arg == "--rtu-tcp") {
            if (!SetTransport(options, arg == "--tcp" ? Tcp : RtuTcp, error) ||
                !ParseTcp(args[++i], options, error))
                return false;
        } else if (arg == "--rtu" || arg == "--pty") {
            if (!SetTransport(options, arg == "--rtu" ? Rtu : Pty, error))
                return false;
            options.path = args[++i];
        } else if (arg == "--device") {
            TDeviceArgument argument;
            if (!ParseDevice(args[++i], argument, error))
                return false;
            options.devices.push_back(argument);
        } else {
            error = "unknown argument: " + arg;
            return false;
        }
    }
    return Check(options, error);
}

const char* TDevsimOptions::Usage() {
    return "usage: parsetta-devsim [--db PATH] (--tcp [HOST:]PORT | --rtu-tcp [HOST:]PORT |\n"
           "                       --rtu DEVICE | --pty LINK) [--service] [--verbose] [--pace]\n"
           "                       --device TYPE[@ADDRESS][,SETTING...] ...\n"
           "  TYPE       type code of four hexadecimal digits (000D, 0006, 0106, 0007, 0008,\n"
           "             0009, 0002)\n"
           "  SETTING    version=HHHH  firmware (a template of that version must exist)\n"
           "             rfid=TEXT     identification text (default: made up, unique)\n"
           "             baud=N        line speed of the device (default 19200)\n"
           "             framing=F     8E1 (default), 8O1, 8N2 or 8N1\n"
           "             delay=MS      response delay before each answer (default 0)\n"
           "             fault=crc     every answer with a wrong check field (RTU)\n"
           "  --tcp      Modbus TCP server; unit identifiers are the device addresses;\n"
           "             port 0 picks a free port\n"
           "  --rtu-tcp  RTU frames over TCP, as behind a serial device server: every\n"
           "             station on one connection, as on a line; port 0 picks a free port\n"
           "  --rtu      Modbus RTU slave on a serial line, at the first device's line\n"
           "             settings; devices at other settings stay silent\n"
           "  --pty      Modbus RTU slave on a new pseudo-terminal, reached through LINK; each\n"
           "             device answers only while the master's line runs at its settings\n"
           "  --service  the single device answers at station 68 as well\n"
           "  --verbose  one line per request\n"
           "  --pace     RTU: each answer arrives when it would on a real line: after the\n"
           "             request's characters, 3.5 characters of silence, the device's\n"
           "             response delay and the answer's characters at the line's speed\n"
           "  --help     this text; --version the program's version\n";
}
