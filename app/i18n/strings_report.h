#pragma once

#include "i18n/resource_string.h"

// Resource strings of the service report (unit "report"): name and source text.
// clang-format off
#define PARSETTA_RS_REPORT(X) \
    X(rstitle, "Service report") \
    X(rsdevicedata, "Device data") \
    X(rsdevicetype, "Device type") \
    X(rstypecode, "Type code") \
    X(rsfirmware, "Firmware") \
    X(rsidentific, "Identification") \
    X(rsaddress, "Modbus address") \
    X(rsmeasuring, "Measuring point") \
    X(rslastread, "Last read") \
    X(rslastwrite, "Last written") \
    X(rsnever, "never") \
    X(rswiring, "Wiring") \
    X(rsparameters, "Parameters") \
    X(rsparameter, "Parameter") \
    X(rsvalue, "Value") \
    X(rstechnician, "Technician") \
    X(rsdate, "Date") \
    X(rssignature, "Signature")
// clang-format on

PARSETTA_DECLARE_RESOURCE_UNIT(rs_report, PARSETTA_RS_REPORT)
