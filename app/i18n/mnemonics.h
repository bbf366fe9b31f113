#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// Mnemonics of menu captions ("&File": Alt+F opens the menu, F chooses the item). The captions
// come from the catalogues of three languages, so the letters are chosen when the texts are set,
// one set per menu: no two captions of a menu share a letter in any language.

// The caption as shown: markers removed, "&&" read as one ampersand.
QString WithoutMnemonic(const QString& caption);

// The caption's mnemonic letter in lower case; a null character when it has none.
QChar MnemonicOf(const QString& caption);

// The captions of one menu, each with a mnemonic no other of them has. A mnemonic a caption
// already carries is kept while it is free; the others take the first free letter at the start
// of a word, then any free letter or digit. Empty captions stay empty; a caption with no free
// character left keeps none.
QStringList WithMnemonics(const QStringList& captions);
