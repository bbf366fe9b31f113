/*
 * Defines resource unit rs_report, named "report", from PARSETTA_RS_REPORT.
 */
#include "i18n/strings_report.h"

PARSETTA_DEFINE_RESOURCE_UNIT(rs_report, "report", PARSETTA_RS_REPORT)
