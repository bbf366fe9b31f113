/*
 * Opens the brand's settings store as a native, per-user QSettings named by the key read from the
 * brand's "reg_entry" value, and reads it over defaults taken from the machine's standard folders.
 * The remaining functions turn brand values, with the settings' application-data folder, into the
 * user-database path and the language offer.
 */
#include "app/settings_store.h"

#include <QStandardPaths>

std::unique_ptr<QSettings> OpenSettingsStore(const TOemInfo& oem) {
    // Organization and Application of the store both come from the one "reg_entry" value, so
    // brands with different entries keep separate stores.
    const TSettingsKey key = SettingsKeyFromRegEntry(oem.GetValue(QStringLiteral("reg_entry")));
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       key.Organization, key.Application);
}

TSettingsDefaults MachineSettingsDefaults() {
    TSettingsDefaults defaults;
    defaults.Documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    defaults.AppData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return defaults;
}

TAppSettings ReadStoredSettings(const TOemInfo& oem) {
    TAppSettings settings;
    // The store is opened for this read only and closed when the pointer goes out of scope at
    // return.
    std::unique_ptr<QSettings> store = OpenSettingsStore(oem);
    ReadSettingsStore(*store, settings, MachineSettingsDefaults());
    return settings;
}

QString BrandUserDatabasePath(const TOemInfo& oem, const TAppSettings& settings) {
    return UserDatabasePath(
        settings.AppDataPath, oem.GetValue(QStringLiteral("prog_company_short")),
        oem.GetValue(QStringLiteral("prog_name")), oem.GetValue(QStringLiteral("userDB")));
}

TLanguageOffer LanguageOfferOf(const TOemInfo& oem) {
    TLanguageOffer offer;
    offer.De = oem.GetFlag(QStringLiteral("lang_de"));
    offer.En = oem.GetFlag(QStringLiteral("lang_en"));
    offer.Fr = oem.GetFlag(QStringLiteral("lang_fr"));
    offer.Fallback = oem.GetValue(QStringLiteral("lang_fallback"));
    return offer;
}
