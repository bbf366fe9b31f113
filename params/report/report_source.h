#pragma once

#include "params/parameter_set_source.h"
#include "params/report/service_report.h"

class TDatabaseSet;

// What the brand gives the report.
struct TReportBrand {
    QString Company;
    QString Program;
    QString LogoResource; // brand table's company_logo, e.g. "IDB_KOLVANE"
    QString DeviceImage;  // brand table's device_image, e.g. "DEVICE_GR"
};

// The report of device node deviceId from the user database: its visible rows that apply (as
// the grid shows them), the wiring view of its parameter values, its last read and write time.
// Nothing when deviceId is no device node.
std::optional<TServiceReport> BuildServiceReport(TDatabaseSet& db, int deviceId,
                                                 const TSetSourceContext& context,
                                                 const TReportBrand& brand);
