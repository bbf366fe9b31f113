/*
 * Answers the command-line info requests and builds the texts they print. InfoRequestOf looks for
 * a help or version switch. SelectBrandOfStart runs ParseCommandLine and then SelectBrand with the
 * program's file name. WindowHelpText fills the usage text from a copy of the brand set to
 * language index 1, and from the brand table.
 */
#include "app/program_info.h"

#include "app/app_settings.h"
#include "app/command_line.h"
#include "app/oem_info.h"

namespace {

QString Value(const TOemInfo& oem, const char* key) {
    return oem.GetValue(QLatin1String(key));
}

// "0 RERUDADadivod, 8 BEXLUNDmodbus, ..." from the brand table.
QString BrandList() {
    // Walks the table from index 0 until SelectByIndex returns -1, making one "id name" entry per
    // row, and joins the entries with commas.
    QStringList brands;
    TOemInfo row;
    for (int i = 0; row.SelectByIndex(i) != -1; ++i)
        brands << Value(row, "oemid") + QLatin1Char(' ') + Value(row, "prog_name");
    return brands.join(QStringLiteral(", "));
}

} // namespace

// The first matching argument decides: "-v --help" gives Version. The comparison is exact, so case
// matters here.
TInfoRequest InfoRequestOf(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument == u"--help" || argument == u"-h")
            return TInfoRequest::Help;
        if (argument == u"--version" || argument == u"-v")
            return TInfoRequest::Version;
    }
    return TInfoRequest::None;
}

// ParseCommandLine runs before SelectBrand; the callback refuses every folder.
void SelectBrandOfStart(TOemInfo& oem, const QString& programPath, const QStringList& arguments) {
    // Only the brand matters here; the "/LOG" folder is not looked at.
    ParseCommandLine(arguments, oem, [](const QString&) { return false; });
#ifdef Q_OS_WIN
    SelectBrand(oem, ProgramNameFromPath(programPath, true));
#else
    SelectBrand(oem, ProgramNameFromPath(programPath, false));
#endif
}

QString WindowVersionText(const TOemInfo& oem) {
    return Value(oem, "prog_name") + QLatin1Char(' ') + QLatin1String(kProgramVersion);
}

QString WindowHelpText(const TOemInfo& brand) {
    // Works on a copy so the caller's brand keeps its language.
    TOemInfo oem = brand;
    oem.SetLanguageIndex(1);
    const QString name = Value(oem, "prog_name");
    // %1 is the program name, %2 the version, %3 the subtitle, %4 the brand list, %5 the name of
    // row 0, %6 the template database and %7 the short company name joined to the program name by
    // a slash.
    return QStringLiteral(
               "Usage: %1 [/KOLVANE] [/LOG FILE] [/SQLLOG] [/OEM N]\n"
               "\n"
               "%1 %2: %3.\n"
               "Opens the window; the switches may be written in any case:\n"
               "  /KOLVANE    service mode: program log Parsetta.log, trace of every SQL\n"
               "              statement, the database pages and the device-information button\n"
               "  /LOG FILE   packet log of the communication port into FILE (its folder must\n"
               "              exist; a bare file name is ignored)\n"
               "  /SQLLOG     SQL log sql.log of both database connections\n"
               "  /OEM N      start as the brand numbered N:\n"
               "              %4\n"
               "  --help      this text\n"
               "  --version   the program's name and version\n"
               "\n"
               "Without /OEM the program's file name chooses the brand (the package installs a\n"
               "link per brand; a link named after another brand's program starts that brand);\n"
               "any other name starts %5. The window's title is the brand's program name.\n"
               "The template database %6.db is looked for in the current folder, beside the\n"
               "program and in its data folder (../share/parsetta). The program log and the\n"
               "SQL log go to the current folder, or to ~/.local/state/%7 when\n"
               "the current folder is the root folder, a system folder or not writable (a start\n"
               "from the desktop's menu).\n")
        .arg(
            name, QLatin1String(kProgramVersion), oem.GetValue(QStringLiteral("subtitle")),
            BrandList(),
            [] {
                // Row 0's program name is the brand that any other file name starts as.
                TOemInfo first;
                first.SelectByIndex(0);
                return Value(first, "prog_name");
            }(),
            Value(oem, "templateDB"), Value(oem, "prog_company_short") + u'/' + name);
}
