/*
 * Defines the "dbpage" unit from the string list of its header.
 */
#include "i18n/strings_dbpage.h"

PARSETTA_DEFINE_RESOURCE_UNIT(rs_dbpage, "dbpage", PARSETTA_RS_DBPAGE)
