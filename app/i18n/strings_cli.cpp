/*
 * Defines the "cli" unit from the string list of its header.
 */
#include "i18n/strings_cli.h"

PARSETTA_DEFINE_RESOURCE_UNIT(rs_cli, "cli", PARSETTA_RS_CLI)
