/*
 * Defines resource unit rs_packetlog, named "packetlog", from PARSETTA_RS_PACKETLOG.
 */
#include "i18n/strings_packetlog.h"

PARSETTA_DEFINE_RESOURCE_UNIT(rs_packetlog, "packetlog", PARSETTA_RS_PACKETLOG)
