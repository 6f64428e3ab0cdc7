#pragma once
// Running a program and waiting for it. The program is started directly with
// an argument list: no shell ever parses a command line, so no argument can
// change what runs.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace sorv {

// The caller's wait indicator: shown for the wait, stepped while waiting
// (the step is where a window repaints).
class IIndicateurAttente {
public:
    virtual ~IIndicateurAttente() = default;
    virtual void Afficher(bool AVisible) = 0;
    virtual void Etape() = 0;
};

constexpr uint32_t DelaiInfini = 0xFFFFFFFFu;

// Starts AFichier with AParametres in ARepertoire (the current folder when
// empty) and waits. Without an indicator: true when the program ends within
// ADelai ms (0 only looks once, DelaiInfini waits for ever). With one: the
// indicator is stepped until the program ends; ADelai 0 or DelaiInfini means
// no limit. A program still running past its time-out is killed and the
// answer is false; a failed start answers false. AVerbe "runas" starts it
// through the elevation command (see CommandeElevation).
bool ExecuterEtAttendre(const QString& AFichier, const QStringList& AParametres,
                        const QString& ARepertoire, uint32_t ADelai,
                        IIndicateurAttente* AIndicateur = nullptr,
                        const QString& AVerbe = QString());

// The program that elevates a "runas" start ("pkexec" unless set).
QString CommandeElevation();
void SetCommandeElevation(const QString& ACommande);

} // namespace sorv
