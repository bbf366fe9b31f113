#include "i18n/mnemonics.h"

#include <QHash>
#include <QList>
#include <QSet>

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

// The positions a caption may mark, best first: word starts, then any letter or digit; plain
// Latin letters before others in each, since they are on every keyboard. One position per letter.
QList<qsizetype> Candidates(const QString& text) {
    QList<qsizetype> positions;
    QSet<QChar> letters;
    for (const auto& [wordStart, latin] :
         {std::pair{true, true}, {false, true}, {true, false}, {false, false}}) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (!Usable(c) || letters.contains(c.toLower()) || (latin && c.unicode() > 0x7F) ||
                (wordStart && !StartsWord(text, i)))
                continue;
            positions << i;
            letters.insert(c.toLower());
        }
    }
    return positions;
}

// Letters of one menu and the caption holding each.
class TAssignment {
public:
    explicit TAssignment(const QList<TParsed>& parsed)
        : Parsed_(parsed), Chosen_(parsed.size(), -1), Fixed_(parsed.size(), false) {}

    // A mark the text brings, when its letter is still free.
    void Keep(qsizetype i) {
        const TParsed& p = Parsed_[i];
        if (p.Marked < 0 || p.Marked >= p.Plain.size() || !Usable(p.Plain[p.Marked]) ||
            Owner_.contains(Letter(i, p.Marked)))
            return;
        Take(i, p.Marked);
        Fixed_[i] = true;
    }

    // The best free letter; when none is free, one another caption can give up for a free one of
    // its own, so that a long menu still gives every caption a letter where one exists.
    void Place(qsizetype i) {
        QSet<QChar> visited;
        if (Chosen_[i] >= 0 || Parsed_[i].Plain.isEmpty() || TakeFree(i, visited))
            return;
        Augment(i, visited);
    }

    qsizetype Chosen(qsizetype i) const { return Chosen_[i]; }

private:
    QChar Letter(qsizetype i, qsizetype at) const { return Parsed_[i].Plain[at].toLower(); }

    void Take(qsizetype i, qsizetype at) {
        Chosen_[i] = at;
        Owner_.insert(Letter(i, at), i);
    }

    // reserved: letters contested further up an exchange, not free for this caption.
    bool TakeFree(qsizetype i, const QSet<QChar>& reserved) {
        for (const qsizetype at : Candidates(Parsed_[i].Plain)) {
            if (!Owner_.contains(Letter(i, at)) && !reserved.contains(Letter(i, at))) {
                Take(i, at);
                return true;
            }
        }
        return false;
    }

    bool Augment(qsizetype i, QSet<QChar>& visited) {
        for (const qsizetype at : Candidates(Parsed_[i].Plain)) {
            const QChar letter = Letter(i, at);
            if (visited.contains(letter))
                continue;
            visited.insert(letter);
            const qsizetype holder = Owner_.value(letter, -1);
            if (holder >= 0 && Fixed_[holder])
                continue;
            if (holder >= 0) {
                const qsizetype before = Chosen_[holder];
                Owner_.remove(letter);
                Chosen_[holder] = -1;
                if (!TakeFree(holder, visited) && !Augment(holder, visited)) {
                    Take(holder, before);
                    continue;
                }
            }
            Take(i, at);
            return true;
        }
        return false;
    }

    const QList<TParsed>& Parsed_;
    QList<qsizetype> Chosen_;
    QList<bool> Fixed_;
    QHash<QChar, qsizetype> Owner_;
};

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
    TAssignment letters(parsed);
    // Marks the texts bring with them first, so a later caption cannot take their letter.
    for (qsizetype i = 0; i < parsed.size(); ++i)
        letters.Keep(i);
    for (qsizetype i = 0; i < parsed.size(); ++i)
        letters.Place(i);
    QStringList result;
    for (qsizetype i = 0; i < parsed.size(); ++i)
        result << Marked(parsed[i].Plain, letters.Chosen(i));
    return result;
}
