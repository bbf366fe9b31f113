/*
 * Maps menu tags and stored choices to language codes, and switches the "main" and "grid" units to
 * a language, returning its help base address.
 */
#include "i18n/language.h"

#include "i18n/translate_unit.h"

// Tag 0 gives German, 2 French, and any other tag English.
QString LanguageOfMenuTag(int tag) {
    if (tag == 0)
        return QStringLiteral("de");
    if (tag == 2)
        return QStringLiteral("fr");
    return QStringLiteral("en");
}

QString SettleLanguage(const QString& stored, const QString& systemLanguage,
                       const TLanguageOffer& offer) {
    // Without a stored choice the system language's first two letters are tried, e.g. "fr_CH"
    // gives "fr"; a language the offer lacks yields offer.Fallback.
    const QString wanted = stored.isEmpty() ? systemLanguage.left(2) : stored;
    if ((wanted == u"de" && offer.De) || (wanted == u"en" && offer.En) ||
        (wanted == u"fr" && offer.Fr))
        return wanted;
    return offer.Fallback;
}

QString HelpBaseAddress(const QString& webhelpUrl, const QString& code) {
    return webhelpUrl + code + '/';
}

QString SetLanguage(const QString& code, const QString& webhelpUrl) {
    TranslateUnit(QStringLiteral("main"), code);
    TranslateUnit(QStringLiteral("grid"), code);
    return HelpBaseAddress(webhelpUrl, code);
}
