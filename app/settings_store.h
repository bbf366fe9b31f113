#pragma once

#include "app/app_settings.h"
#include "app/oem_info.h"
#include "i18n/language.h"

#include <QSettings>
#include <memory>

// The settings store of a brand as the window and the command-line program share it: where it
// lies, the machine's defaults, and the settings as stored. No widgets.

// The store under the brand's key.
std::unique_ptr<QSettings> OpenSettingsStore(const TOemInfo& oem);

// The documents folder for the three dialog folders, the local application-data folder for the
// user database.
TSettingsDefaults MachineSettingsDefaults();

// The settings as the store holds them (defaults where it holds nothing); nothing is written.
TAppSettings ReadStoredSettings(const TOemInfo& oem);

// The user database of the brand under the settings' application-data folder.
QString BrandUserDatabasePath(const TOemInfo& oem, const TAppSettings& settings);

// The languages the brand offers and its fallback.
TLanguageOffer LanguageOfferOf(const TOemInfo& oem);
