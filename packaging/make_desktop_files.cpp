// parsetta-mkdesktop OUTDIR: writes one desktop entry per brand and the AppStream metainfo of
// the package from the brand table, so names, texts and icons are those the program itself
// uses. Entry "org.parsetta.NAME.desktop" starts the link NAME, which selects that brand.
#include "app/app_settings.h"
#include "app/oem_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>

namespace {

// Reads through the brand table's current selection and language, so the result depends on the
// last SelectByIndex and SetLanguageIndex calls on the same object.
QString Value(const TOemInfo& oem, const char* key) {
    return oem.GetValue(QLatin1String(key));
}

// Switches the language of oem before reading and leaves it switched, so values read afterwards
// come in that language.
QString Subtitle(TOemInfo& oem, int language) {
    oem.SetLanguageIndex(language);
    return Value(oem, "subtitle");
}

QString DesktopEntry(TOemInfo& oem) {
    // Read before any Subtitle call, so the name comes from the language oem had when the entry
    // was started; the same name feeds Name, Exec, TryExec and the icon.
    const QString name = Value(oem, "prog_name");
    // Language index 1 feeds the unlocalised Comment, index 0 the German one and index 2 the
    // French one; the list's elements are evaluated in order, so oem is left at index 2.
    QStringList lines = {
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=") + name,
        QStringLiteral("GenericName=Modbus device configuration"),
        QStringLiteral("GenericName[de]=Einstellung von Modbus-Geräten"),
        QStringLiteral("GenericName[fr]=Configuration d'appareils Modbus"),
        QStringLiteral("Comment=") + Subtitle(oem, 1),
        QStringLiteral("Comment[de]=") + Subtitle(oem, 0),
        QStringLiteral("Comment[fr]=") + Subtitle(oem, 2),
        QStringLiteral("Exec=") + name,
        QStringLiteral("TryExec=") + name,
        QStringLiteral("Icon=org.parsetta.") + name,
        QStringLiteral("Terminal=false"),
        QStringLiteral("Categories=Utility;Engineering;"),
        QStringLiteral("Keywords=Modbus;RTU;TCP;RS-485;device;parameter;transmitter;"),
    };
    // The lines are joined with newlines plus one at the end, so the file ends with a line break.
    return lines.join(u'\n') + u'\n';
}

QString Metainfo(const QStringList& names) {
    QString launchables;
    QString binaries;
    // One launchable and one binary per brand, in table order; a name that occurs twice is listed
    // twice.
    for (const QString& name : names) {
        launchables += QStringLiteral("  <launchable type=\"desktop-id\">org.parsetta.%1.desktop"
                                      "</launchable>\n")
                           .arg(name);
        binaries += QStringLiteral("    <binary>%1</binary>\n").arg(name);
    }
    // The three-argument arg fills %1, %2 and %3 in one pass, so a percent sign inside a brand
    // name is not taken as a further placeholder.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<component type=\"desktop-application\">\n"
               "  <id>org.parsetta.Parsetta</id>\n"
               "  <metadata_license>CC0-1.0</metadata_license>\n"
               "  <project_license>LicenseRef-proprietary</project_license>\n"
               "  <name>Parsetta</name>\n"
               "  <summary>Configure Modbus field devices</summary>\n"
               "  <summary xml:lang=\"de\">Modbus-Feldgeräte einstellen</summary>\n"
               "  <summary xml:lang=\"fr\">Configurer des appareils Modbus</summary>\n"
               "  <description>\n"
               "    <p>A tool for service technicians: it keeps the inventory of a Modbus\n"
               "    segment, reads a device's parameters over Modbus RTU, Modbus TCP or the\n"
               "    device's service interface, edits them in a grid, writes them back, changes\n"
               "    station addresses, scans a bus and shows live diagnostics.</p>\n"
               "    <p>One program serves several brands; each has its own menu entry.</p>\n"
               "  </description>\n"
               "%1"
               "  <provides>\n"
               "    <binary>parsetta</binary>\n"
               "    <binary>parsetta-cli</binary>\n"
               "    <binary>parsetta-mbtool</binary>\n"
               "    <binary>parsetta-devsim</binary>\n"
               "%2"
               "  </provides>\n"
               "  <categories>\n"
               "    <category>Utility</category>\n"
               "    <category>Engineering</category>\n"
               "  </categories>\n"
               "  <content_rating type=\"oars-1.1\"/>\n"
               "  <releases>\n"
               "    <release version=\"%3\" date=\"2026-12-13\"/>\n"
               "  </releases>\n"
               "</component>\n")
        .arg(launchables, binaries, QLatin1String(kProgramVersion));
}

// QSaveFile writes to a temporary file and replaces path only on commit, so a failed write leaves
// an earlier file untouched; any failure prints one message and returns false.
bool Write(const QString& path, const QString& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        std::fprintf(stderr, "parsetta-mkdesktop: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    // Exit status is 2 for a wrong argument count, 1 when the folder or a file cannot be written
    // and 0 on success.
    if (argc != 2) {
        std::fputs("usage: parsetta-mkdesktop OUTDIR\n", stderr);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Creates OUTDIR and any missing parents.
    if (!out.mkpath(QStringLiteral(".")))
        return 1;
    QStringList names;
    TOemInfo oem;
    // Brands are taken by index until SelectByIndex gives -1; an empty table writes no desktop
    // entry but still a metainfo with only the fixed binaries.
    for (int i = 0; oem.SelectByIndex(i) != -1; ++i) {
        const QString name = Value(oem, "prog_name");
        names << name;
        // The first failed write ends the program: entries written before it stay and no metainfo
        // is written. Two brands with the same name write the same file, the later replacing the
        // earlier.
        if (!Write(out.filePath(QStringLiteral("org.parsetta.%1.desktop").arg(name)),
                   DesktopEntry(oem)))
            return 1;
    }
    return Write(out.filePath(QStringLiteral("org.parsetta.Parsetta.metainfo.xml")),
                 Metainfo(names))
               ? 0
               : 1;
}
