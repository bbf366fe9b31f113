/*
 * Defines the "grid" unit from the string list of its header.
 */
#include "i18n/strings_grid.h"

PARSETTA_DEFINE_RESOURCE_UNIT(rs_grid, "grid", PARSETTA_RS_GRID)
