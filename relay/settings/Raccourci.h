#pragma once
// Shortcuts as freedesktop desktop entries. The file name is the title
// (after its last "\" or ":") with ".desktop"; a name holding "/" or
// starting with "." is refused so that no title can write outside the
// folder or hide a file. Every value is escaped, and the command line is
// built from an argument list, each quoted, so that no text can add an
// argument or a key.

#include <QString>
#include <QStringList>

namespace sorv {

constexpr int32_t RaccourciCree = 0;
constexpr int32_t RaccourciEchec = 1;
constexpr int32_t RaccourciExistant = 2;
constexpr int32_t RaccourciEcritureImpossible = 3;

// Places: 0 desktop, 1 quick launch, 2 "send to", 3 start menu (the
// applications menu). Places without a folder here create nothing (code 0).
QString DossierRaccourcis(uint8_t APlace);

// 0 created (or nothing to do), 1 failure, 2 exists already (left as is),
// 3 could not be written.
int32_t CreerRaccourci(const QString& ATitre, const QString& ACible, const QStringList& AArguments,
                       const QString& AFichierIcone, const QString& ADescription, const QString& ADossierTravail,
                       uint8_t APlace, const QString& ASousDossier);

// A string value of a desktop entry (backslash, line ends, tab escaped).
QString EchapperValeurDesktop(const QString& AValeur);
// The Exec value of a program and its arguments, each quoted.
QString LigneExecDesktop(const QString& AProgramme, const QStringList& AArguments);
// The file name for a title; empty when refused.
QString NomFichierRaccourci(const QString& ATitre);

} // namespace sorv
