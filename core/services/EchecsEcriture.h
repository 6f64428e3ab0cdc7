#pragma once
// A file the program could not write or read (settings, their copy, the
// statistics): said at the error level in the event journal, when there is
// one, and on the error output, so that no failed save passes unseen.

#include <QLoggingCategory>
#include <QString>

namespace sorv {

// Never destroyed: saves at exit may still report through it.
const QLoggingCategory& lcFichiers();

// AInfos: what failed ("Enregistrement des paramètres impossible");
// ADetail: the file and the cause. While the journal service is there but
// its journals not yet open (saves at start) the entry waits for them.
// Never raises.
void SignalerEchecEcriture(const QString& AInfos, const QString& ADetail) noexcept;

struct IJournauxEvenements;
// Called by the journals once open: the entries that waited for them.
void EcrireEchecsEnAttente(IJournauxEvenements& AJournaux) noexcept;

} // namespace sorv
