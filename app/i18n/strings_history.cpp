/*
 * Defines the "history" unit from the string list of its header.
 */
#include "i18n/strings_history.h"

PARSETTA_DEFINE_RESOURCE_UNIT(rs_history, "history", PARSETTA_RS_HISTORY)
