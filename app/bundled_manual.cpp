/*
 * Tries each language in turn across all folders, so a manual in the requested language in a later
 * folder wins over an English one in the first folder.
 */
#include "app/bundled_manual.h"

#include <QDir>
#include <QFileInfo>

QString FindBundledManual(const QStringList& folders, const QString& language) {
    for (const QString& lang : {language, QStringLiteral("en"), QStringLiteral("de")}) {
        for (const QString& folder : folders) {
            const QString path =
                QDir(folder).absoluteFilePath(QStringLiteral("manual/manual.%1.html").arg(lang));
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return {};
}
