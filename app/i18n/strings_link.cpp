/*
 * Defines resource unit rs_link, named "link", from PARSETTA_RS_LINK.
 */
#include "i18n/strings_link.h"

PARSETTA_DEFINE_RESOURCE_UNIT(rs_link, "link", PARSETTA_RS_LINK)
