/*
 * Defines resource unit rs_scanbus, named "scanbus", from PARSETTA_RS_SCANBUS.
 */
#include "i18n/strings_scanbus.h"

PARSETTA_DEFINE_RESOURCE_UNIT(rs_scanbus, "scanbus", PARSETTA_RS_SCANBUS)
