#pragma once

#include "i18n/resource_string.h"

// Resource strings of the command-line program (unit "cli"): name and source text. "%s" stands
// for the texts filled in, in order.
// clang-format off
#define PARSETTA_RS_CLI(X) \
    X(rsnouserdb, "No user database at %s") \
    X(rsnotuserdb, "Not a user database: %s") \
    X(rsnodeviceat, "No device at address %s in the user database") \
    X(rsseveraldev, "Several devices at address %s (nodes %s): choose one with --node") \
    X(rsnonode, "No device node %s in the user database") \
    X(rsfileunread, "%s: cannot be read: %s") \
    X(rsfiletoolarg, "%s: too large (%s bytes; a parameter file has at most %s)") \
    X(rsnotparamfil, "%s: not a parameter file (%s)") \
    X(rsfileversion, "%s: format version %s is not supported (this program reads version %s)") \
    X(rsfilebadrow, "%s: malformed (%s)") \
    X(rsduplicatero, "%s: the row %s appears twice") \
    X(rsothertempl, "The file is for type %s, template %s (%s); node %s is type %s, template %s (%s). Nothing was imported.") \
    X(rsimportsumm, "Stored %s, unchanged %s, identity rows kept %s, read-only or hidden skipped %s, refused %s, not in the node %s") \
    X(rsdryrun, "Nothing was stored (--dry-run).") \
    X(rsactstore, "store") \
    X(rsactkeep, "kept: identifies the device (--with-identity imports it)") \
    X(rsactreadonly, "skipped: read-only") \
    X(rsacthidden, "skipped: hidden") \
    X(rsactnorow, "skipped: the node has no such row") \
    X(rsactrefused, "refused") \
    X(rsnotoftype, "not a value of type %s") \
    X(rsbelowmin, "below the lower limit %s") \
    X(rsabovemax, "above the upper limit %s") \
    X(rsnotoption, "not an option of its list") \
    X(rstoolong, "longer than %s characters") \
    X(rsbadchar, "a character the device cannot hold") \
    X(rstypediffer, "type %s in the file, %s in the node") \
    X(rsexported, "Exported %s rows of node %s to %s") \
    X(rsreadsumm, "Read node %s (%s, address %s, identification %s): %s rows, %s failed") \
    X(rswriteask, "Write the values of node %s (%s) to the device at station %s? [y/N] ") \
    X(rsnotwritten, "Nothing was written.") \
    X(rswriteyes, "write asks before it writes: give --yes to write without asking") \
    X(rswritesumm, "Wrote node %s to the device at station %s: %s writes, %s failed") \
    X(rsnodiff, "No differences") \
    X(rsdiffcount, "%s rows differ") \
    X(rsmissing, "(missing)") \
    X(rsreadfailed, "%s rows could not be read from the device") \
    X(rsreportdone, "Report of node %s written to %s") \
    X(rswritefail, "%s: cannot be written: %s") \
    X(rsotherdevice, "The node's values come from another device (node %s, device %s); not written without a confirmation on a terminal.") \
    X(rsreadinto, "The device at station %s was read into node %s, not into node %s.")
// clang-format on

PARSETTA_DECLARE_RESOURCE_UNIT(rs_cli, PARSETTA_RS_CLI)
