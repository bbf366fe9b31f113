#include "i18n/mnemonics.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace {

TEST(Mnemonics, EachCaptionOfAMenuGetsALetterOfItsOwn) {
    struct Case {
        QStringList captions;
        QStringList expected;
    };
    const Case cases[] = {
        // Word starts first; a taken letter moves on to the next word, then to any letter.
        {{"Datei", "Gerät", "Diagnose", "Einstellungen", "Hilfe"},
         {"&Datei", "&Gerät", "D&iagnose", "&Einstellungen", "&Hilfe"}},
        {{"Read data", "Restore", "Rest"}, {"&Read data", "R&estore", "Re&st"}},
        // A mark the text brings is kept while free, also when it comes after others.
        {{"Export", "&Import parameters...", "Compare with &file..."},
         {"&Export", "&Import parameters...", "Compare with &file..."}},
        {{"&Export", "&Each"}, {"&Export", "E&ach"}},
        // A literal ampersand stays one; empty captions stay empty.
        {{"Save && close", "", "Sauvegarde"}, {"&Save && close", "", "S&auvegarde"}},
        // Latin letters before others, so the key is on every keyboard.
        {{"Über", "Ändern"}, {"Ü&ber", "Ä&ndern"}},
        // A caption whose only letter another holds gets it; the other moves to a free one.
        {{"ab", "a"}, {"a&b", "&a"}},
        {{"Scan bus", "Refresh", "&report", "&history", "&export", "&file"},
         {"Scan &bus", "Refre&sh", "&report", "&history", "&export", "&file"}},
        // Nothing left: the caption keeps none rather than a letter another has.
        {{"ab", "ba", "a"}, {"&ab", "&ba", "a"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithMnemonics(c.captions), c.expected) << c.captions.join('|').toStdString();
}

TEST(Mnemonics, PlainTextAndLetterOfACaption) {
    EXPECT_EQ(WithoutMnemonic("Sa&ve && close"), "Save & close");
    EXPECT_EQ(MnemonicOf("Sa&ve && close"), QChar('v'));
    EXPECT_EQ(MnemonicOf("&&Save"), QChar());
    EXPECT_EQ(MnemonicOf("Save&"), QChar());
    // Assigning twice changes nothing: the letters of the first round are kept.
    const QStringList once = WithMnemonics({"Lesen", "Löschen", "Liste"});
    EXPECT_EQ(WithMnemonics(once), once);
}

} // namespace
