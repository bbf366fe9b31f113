// The device passes' texts in each language, as the window and the command line take them.
#include "app/shell_texts.h"
#include "i18n/resource_units.h"
#include "i18n/translate_unit.h"

#include <gtest/gtest.h>

namespace {

// What a device says in its exception answer reaches the user in the user's language.
TEST(ShellTexts, DeviceExceptionsInEachLanguage) {
    const struct {
        const char* code;
        TProtocolIOResult result;
        const char* text;
    } rows[] = {
        {"de", ioBusy, "Das Gerät ist beschäftigt."},
        {"de", ioGatewayUnavailable, "Kein Weg durch das Gateway zum Gerät."},
        {"en", ioDeviceGatewayFailedToRespond, "The device behind the gateway did not respond."},
        {"en", ioAcknowledge, "The device accepted the request and is still processing it."},
        {"fr", ioBusy, "L'appareil est occupé."},
        {"fr", ioDeviceGatewayFailedToRespond, "L'appareil derrière la passerelle ne répond pas."},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(TranslateUnit(QStringLiteral("main"), QString::fromLatin1(row.code)));
        EXPECT_EQ(TranslatedDeviceTexts().ResultText(row.result).toStdString(), row.text)
            << row.code;
    }
    for (TResourceUnit* unit : AllResourceUnits())
        unit->Reset();
}

} // namespace
