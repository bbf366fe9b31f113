/*
 * Turns the tool's argument list into a TMbToolOptions and a short error text. ParseMbToolArgs
 * walks the list once. It hands every word that starts with "--" to ParseOption, which may consume
 * the next word as its value through the shared TArgs cursor, and it sets the other words aside as
 * positionals. Only after all options are read does it check the transport choice and pass the
 * positionals to ParseCommand. Because options are read first, transport and scan options may
 * stand anywhere, and ParseCommand can reject scan options given to a command other than scan.
 * Values are only range-checked here; nothing is opened or resolved.
 */
#include "mbtool_options.h"

#include <charconv>
#include <functional>

const char* const kMbToolUsage =
    "usage: parsetta-mbtool (--tcp HOST[:PORT] | --rtu-tcp HOST[:PORT] |\n"
    "                        --rtu DEVICE [--baud N] [--parity E|O|N] [--stop 1|2])\n"
    "                       [--unit N] [--timeout MS] [--log FILE] COMMAND\n"
    "commands:\n"
    "  read ADDRESS COUNT          read holding registers (function 3)\n"
    "  read-coils ADDRESS COUNT    read coils (function 1)\n"
    "  write ADDRESS VALUE...      write registers (function 6 for one, 16 for several)\n"
    "  write-coils ADDRESS BIT...  write coils (function 5 for one, 15 for several)\n"
    "  scan                        find every station of a range and identify it; one line per\n"
    "                              station: ADDRESS, LINE, TYPE, FIRMWARE, IDENTIFICATION\n"
    "scan options:\n"
    "  --from N, --to N            the stations to try (default 1 to 247)\n"
    "  --probe-timeout MS          the wait per station (default: from the line, 100 on TCP)\n"
    "  --try-baud LIST             rates to try one after the other, e.g. 9600,19200\n"
    "  --try-framing LIST          framings to try: 8E1, 8O1, 8N2, 8N1\n"
    "--rtu-tcp: RTU frames over TCP to a serial device server (stations behind it as on a line)\n"
    "defaults: port 502, unit 1, 19200 baud, even parity, 1 stop bit, time-out 1000 ms\n"
    "options may stand before or after the command; --help shows this text, --version the\n"
    "program's version\n";

namespace {

// Succeeds only when the whole text is a decimal integer within low..high inclusive. from_chars
// rejects an empty text and a leading '+' or space, and ptr == end rejects trailing characters, so
// "12x" fails. An in-number but out-of-range text such as "256" for 0..255 still leaves 256 in
// value while returning false.
bool ToInt(const std::string& text, int low, int high, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value >= low && value <= high;
}

// The rates accepted for --baud and --try-baud; --try-baud additionally requires at least 300.
bool IsSupportedBaud(int baud) {
    for (int b : {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        if (b == baud)
            return true;
    return false;
}

bool ParseHost(const std::string& text, TMbToolOptions& options) {
    // Splits at the last colon. "h:503" gives host "h" and port 503, and "h" leaves Port at its
    // default. "h:0" fails the 1..65535 range, and ":502" fails because the host is empty. Host is
    // assigned before the port check, so it is set even on failure.
    const size_t colon = text.rfind(':');
    options.Host = text.substr(0, colon);
    if (colon != std::string::npos && !ToInt(text.substr(colon + 1), 1, 65535, options.Port))
        return false;
    return !options.Host.empty();
}

// A cursor over an argument list it does not own, so the list must outlive it. Take hands out the
// next word and advances; at the end it returns false and leaves value unchanged.
struct TArgs {
    const std::vector<std::string>& list;
    size_t next = 0;
    bool Take(std::string& value) {
        if (next >= list.size())
            return false;
        value = list[next++];
        return true;
    }
};

// Calls take for each comma-separated piece in order and stops at the first piece it rejects.
// Empty pieces are passed too, so "9600," and ",9600" fail when take refuses the empty text.
// Pieces accepted before a rejection stay wherever take stored them.
bool ParseList(const std::string& text, const std::function<bool(const std::string&)>& take) {
    size_t start = 0;
    for (size_t comma;; start = comma + 1) {
        comma = text.find(',', start);
        // For the last piece comma is npos, and substr(start, npos) takes the rest of the text.
        if (!take(text.substr(start, comma == std::string::npos ? comma : comma - start)))
            return false;
        if (comma == std::string::npos)
            return true;
    }
}

bool IsScanFraming(const std::string& text) {
    return text == "8E1" || text == "8O1" || text == "8N2" || text == "8N1";
}

// The options of the scan command; false when name is none of them.
bool ParseScanOption(const std::string& name, const std::string& value, TMbToolOptions& o,
                     bool& ok) {
    // ok reports whether the value is valid. The return value only tells whether name was a scan
    // option, so ParseOption can fall through to "unknown option".
    if (name == "--from")
        ok = ToInt(value, 1, 247, o.ScanFrom);
    else if (name == "--to")
        ok = ToInt(value, 1, 247, o.ScanTo);
    else if (name == "--probe-timeout")
        ok = ToInt(value, 1, 60000, o.ProbeTimeoutMs);
    else if (name == "--try-baud")
        ok = ParseList(value, [&o](const std::string& item) {
            int baud = 0;
            if (!ToInt(item, 300, 115200, baud) || !IsSupportedBaud(baud))
                return false;
            o.TryBauds.push_back(baud);
            return true;
        });
    else if (name == "--try-framing")
        ok = ParseList(value, [&o](const std::string& item) {
            if (!IsScanFraming(item))
                return false;
            o.TryFramings.push_back(item);
            return true;
        });
    else
        return false;
    // Set even when the value was bad, so ParseCommand can refuse these options for commands other
    // than scan.
    o.ScanOptionsGiven = true;
    return true;
}

// One option with its value; false for an unknown option or a bad value.
bool ParseOption(const std::string& name, TArgs& args, TMbToolOptions& o, std::string& error) {
    // The only options without a value; the ternary picks which flag to set.
    if (name == "--help" || name == "--version") {
        (name == "--help" ? o.Help : o.Version) = true;
        return true;
    }
    std::string value;
    // The next word is taken as the value whatever it looks like, so "--log --tcp" logs to a file
    // named "--tcp".
    if (!args.Take(value)) {
        error = name + " needs a value";
        return false;
    }
    bool ok = true;
    if (name == "--tcp" || name == "--rtu-tcp") {
        // Catches a second --tcp or --rtu-tcp. Mixing --tcp with --rtu is caught later in
        // ParseMbToolArgs, once all options are seen.
        if (o.Tcp) {
            error = "give either --tcp, --rtu-tcp or --rtu";
            return false;
        }
        o.Tcp = true;
        o.RtuOverTcp = name == "--rtu-tcp";
        ok = ParseHost(value, o);
    } else if (name == "--rtu") {
        o.Device = value;
    } else if (name == "--baud") {
        ok = ToInt(value, 1, 1000000, o.Baud) && IsSupportedBaud(o.Baud);
    } else if (name == "--parity") {
        ok = value == "E" || value == "O" || value == "N";
        // Stored even when invalid, with a space for an empty value; the error returned below
        // makes the stored value irrelevant.
        o.Parity = value.empty() ? ' ' : value[0];
    } else if (name == "--stop") {
        ok = ToInt(value, 1, 2, o.StopBits);
    } else if (name == "--unit") {
        ok = ToInt(value, 0, 255, o.Unit);
    } else if (name == "--timeout") {
        ok = ToInt(value, 1, 600000, o.TimeoutMs);
    } else if (name == "--log") {
        o.LogFile = value;
    } else if (ParseScanOption(name, value, o, ok)) {
    } else {
        error = "unknown option " + name;
        return false;
    }
    // One message for every bad value, e.g. "bad value for --unit: 256".
    if (!ok)
        error = "bad value for " + name + ": " + value;
    return ok;
}

bool ParseScan(TArgs& args, TMbToolOptions& o, std::string& error) {
    // Scan takes no positionals besides its name. The two serial checks keep the line's own
    // settings within what the scan can try: with two stop bits only 8N2 is among its framings,
    // and its rates begin at 300. Both checks are skipped for TCP.
    if (args.next != args.list.size())
        error = "scan takes no arguments";
    else if (o.ScanFrom > o.ScanTo)
        error = "--from must not lie beyond --to";
    else if (!o.Tcp && o.StopBits == 2 && o.Parity != 'N')
        error = "scan tries the framings 8E1, 8O1, 8N2 and 8N1";
    else if (!o.Tcp && o.Baud == 110)
        error = "scan tries the rates 300 to 115200";
    return error.empty();
}

bool ParseCommand(TArgs& args, TMbToolOptions& o, std::string& error) {
    std::string name, text;
    // A missing name leaves name empty, which gives "no command".
    args.Take(name);
    if (name == "read")
        o.Command = mcRead;
    else if (name == "read-coils")
        o.Command = mcReadCoils;
    else if (name == "write")
        o.Command = mcWrite;
    else if (name == "write-coils")
        o.Command = mcWriteCoils;
    else if (name == "scan")
        o.Command = mcScan;
    else {
        error = name.empty() ? "no command" : "unknown command " + name;
        return false;
    }
    if (o.Command == mcScan)
        return ParseScan(args, o, error);
    // For example, "read 0 1 --from 2" fails here.
    if (o.ScanOptionsGiven) {
        error = "--from, --to, --probe-timeout, --try-baud and --try-framing are for scan";
        return false;
    }
    if (!args.Take(text) || !ToInt(text, 0, 65535, o.Address)) {
        error = "bad or missing ADDRESS";
        return false;
    }
    const bool reading = o.Command == mcRead || o.Command == mcReadCoils;
    if (reading) {
        // Per-request limits are 125 registers for function 3 and 2000 coils for function 1. A
        // trailing extra word also ends up in this COUNT error, as "read 0 1 2" does.
        const int most = o.Command == mcRead ? 125 : 2000;
        if (!args.Take(text) || !ToInt(text, 1, most, o.Count) || args.next != args.list.size()) {
            error = "COUNT must be 1 to " + std::to_string(most);
            return false;
        }
        return true;
    }
    const bool bits = o.Command == mcWriteCoils;
    while (args.Take(text)) {
        int value = 0;
        // Registers accept -32768..65535, so both signed and unsigned 16-bit values fit; coils
        // accept only 0 or 1.
        if (!ToInt(text, bits ? 0 : -32768, bits ? 1 : 65535, value)) {
            error = "bad value " + text;
            return false;
        }
        o.Values.push_back(value);
    }
    // At most 123 registers or 1968 coils per write. No values at all is also an error, as in
    // "write 0".
    const size_t most = bits ? 1968 : 123;
    if (o.Values.empty() || o.Values.size() > most) {
        error = "give 1 to " + std::to_string(most) + " values";
        return false;
    }
    return true;
}

} // namespace

bool ParseMbToolArgs(const std::vector<std::string>& list, TMbToolOptions& options,
                     std::string& error) {
    TArgs args{list};
    std::vector<std::string> positional;
    // Words not starting with "--" are positionals, so a negative write value such as "-1" is kept
    // as a value, and options may stand before or after the command.
    while (args.next < list.size()) {
        const std::string arg = list[args.next++];
        if (arg.rfind("--", 0) != 0)
            positional.push_back(arg);
        else if (!ParseOption(arg, args, options, error))
            return false;
    }
    // Help and version skip every check that follows, so "scan --help" succeeds without a
    // transport.
    if (options.Help || options.Version)
        return true;
    // Requires exactly one transport. The test is true, and fails, when both --tcp/--rtu-tcp and
    // --rtu were given or when neither was.
    if (options.Tcp == !options.Device.empty()) {
        error = "give either --tcp, --rtu-tcp or --rtu";
        return false;
    }
    TArgs command{positional};
    return ParseCommand(command, options, error);
}
