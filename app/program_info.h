#pragma once

#include <QString>
#include <QStringList>

class TOemInfo;

// What the window prints instead of opening: "--help" and "--version" (also "-h", "-v"). They
// are answered before the application object exists, so they work without a display.
enum class TInfoRequest { None, Help, Version };
TInfoRequest InfoRequestOf(const QStringList& arguments);

// The brand's program name and the version, as the about box shows them.
QString WindowVersionText(const TOemInfo& oem);

// Usage of the window under the brand chosen by the switches and the program's name.
QString WindowHelpText(const TOemInfo& oem);

// The brand the window would start as: "/OEM" in arguments, else the program's file name, else
// the first row.
void SelectBrandOfStart(TOemInfo& oem, const QString& programPath, const QStringList& arguments);
