#include "i18n/mnemonics.h"

#include <QSet>
#include <optional>

namespace {

struct TParsed {
    QString Plain;         // the caption as shown
    qsizetype Marked = -1; // position in Plain of the letter the caption marks
};

TParsed Parse(const QString& caption) {
    TParsed parsed;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&') || i + 1 >= caption.size()) {
            parsed.Plain += caption[i];
            continue;
        }
        if (caption[i + 1] != QLatin1Char('&') && parsed.Marked < 0)
            parsed.Marked = parsed.Plain.size();
        else if (caption[i + 1] == QLatin1Char('&'))
            parsed.Plain += caption[++i];
    }
    return parsed;
}

bool Usable(QChar c) {
    return c.isLetterOrNumber();
}

bool StartsWord(const QString& text, qsizetype i) {
    return i == 0 || !text[i - 1].isLetterOrNumber();
}

// Word starts first, then any letter or digit; plain Latin letters before others in each, since
// they are on every keyboard.
std::optional<qsizetype> FreePosition(const QString& text, const QSet<QChar>& taken) {
    const auto find = [&](bool wordStart, bool latin) -> std::optional<qsizetype> {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (!Usable(c) || taken.contains(c.toLower()) || (latin && c.unicode() > 0x7F))
                continue;
            if (!wordStart || StartsWord(text, i))
                return i;
        }
        return std::nullopt;
    };
    for (const auto& [wordStart, latin] :
         {std::pair{true, true}, {false, true}, {true, false}, {false, false}}) {
        if (const auto at = find(wordStart, latin))
            return at;
    }
    return std::nullopt;
}

QString Marked(const QString& plain, qsizetype at) {
    QString caption;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (i == at)
            caption += QLatin1Char('&');
        caption += plain[i];
        if (plain[i] == QLatin1Char('&'))
            caption += QLatin1Char('&');
    }
    return caption;
}

} // namespace

QString WithoutMnemonic(const QString& caption) {
    return Parse(caption).Plain;
}

QChar MnemonicOf(const QString& caption) {
    const TParsed parsed = Parse(caption);
    return parsed.Marked >= 0 && parsed.Marked < parsed.Plain.size()
               ? parsed.Plain[parsed.Marked].toLower()
               : QChar();
}

QStringList WithMnemonics(const QStringList& captions) {
    QList<TParsed> parsed;
    for (const QString& caption : captions)
        parsed << Parse(caption);
    QList<qsizetype> chosen(parsed.size(), -1);
    QSet<QChar> taken;
    // Marks the texts bring with them first, so a later caption cannot take their letter.
    for (qsizetype i = 0; i < parsed.size(); ++i) {
        const TParsed& p = parsed[i];
        if (p.Marked < 0 || p.Marked >= p.Plain.size() || !Usable(p.Plain[p.Marked]) ||
            taken.contains(p.Plain[p.Marked].toLower()))
            continue;
        chosen[i] = p.Marked;
        taken.insert(p.Plain[p.Marked].toLower());
    }
    QStringList result;
    for (qsizetype i = 0; i < parsed.size(); ++i) {
        const QString& plain = parsed[i].Plain;
        if (chosen[i] < 0 && !plain.isEmpty()) {
            if (const auto at = FreePosition(plain, taken)) {
                chosen[i] = *at;
                taken.insert(plain[*at].toLower());
            }
        }
        result << Marked(plain, chosen[i]);
    }
    return result;
}
