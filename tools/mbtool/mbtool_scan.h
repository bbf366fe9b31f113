#pragma once

#include "mbtool_options.h"

#include <string>

// The scan command: finds every station of the range over the way given (host already resolved
// to a dotted IPv4 address for TCP), prints one line per station found on standard output and
// the garbled answers and a summary on standard error. Exit status: 0 when the scan ran to its
// end, 1 when the line or connection did not open, 130 when interrupted (what was found so far
// is printed).
int RunScan(const TMbToolOptions& options, const std::string& ipv4Host);
