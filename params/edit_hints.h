#pragma once

#include "params/parameter_row.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The patterns of the grid's hints ("%s" places filled in order), in the user's language.
struct TRuleTexts {
    std::string Range = "Zulaessig: %s bis %s";
    std::string From = "Zulaessig: ab %s";
    std::string UpTo = "Zulaessig: bis %s";
    std::string Length = "Hoechstens %s Zeichen";
    std::string Factory = "Werkseinstellung: %s";
    std::string ReadOnly = "Nur lesbar";
    std::string Choice = "Auswahl: Klick, F4 oder Alt+Unten oeffnet die Liste";
    std::string Edit = "Bearbeiten: Doppelklick, F2, Eingabetaste oder einfach tippen";
    std::string Corrected = "Eingegeben: %s, gespeichert: %s (%s)";
};

// A firmware version as a person reads it: 0x0106 is "1.06" (major in the high byte, minor as
// two hexadecimal digits in the low byte).
std::string FirmwareVersionText(uint16_t version);

// The device's firmware register (43029), read only, shows its version as "1.06", not "262";
// nullopt for every other row or a value that is no register value.
std::optional<std::string> FirmwareDisplay(const TParameterRow& row);

// What the value of a row may be: the limits of a number, the length of a text; empty when
// its type has no rule the user could break.
std::string LimitText(const TParameterRow& row, const TRuleTexts& texts);

// The rules of a grid row as a person reads them, joined by "; ": its limits, its factory
// setting (factoryShown: as the grid would show it, an option's caption) and how it is edited,
// or that it is read only.
std::string RowRulesText(const TParameterRow& row, const TRuleTexts& texts,
                         std::string_view factoryShown);

// The status text of a value the grid corrected: what was typed, what was stored and why.
std::string CorrectionText(const TParameterRow& row, const TRuleTexts& texts,
                           std::string_view typed, std::string_view stored);
