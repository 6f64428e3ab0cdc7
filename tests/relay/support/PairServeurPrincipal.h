#pragma once
// The main-server test peer in its own process (its registries and
// interlocutors are its own, so it answers the users-base orders the relay
// sends), for the relay's tests: started on a free port, stopped by closing
// its input.

#include "tests/support/AttenteBoucle.h"

#include <QProcess>
#include <QStringList>

namespace sorv::essai {

class TPairServeurPrincipal {
public:
    // AVariables: "NAME=VALUE" set in its environment.
    explicit TPairServeurPrincipal(const QStringList& AVariables = {})
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString& v : AVariables)
            e.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
        FProcessus.setProcessEnvironment(e);
        FProcessus.start(QStringLiteral(SORV_PAIR_SERVEUR_PRINCIPAL), {});
        if (!FProcessus.waitForStarted(GardeDemarrageMs))
            return;
        Attendre([this] { return FProcessus.canReadLine() || FProcessus.state() == QProcess::NotRunning; }, GardeDemarrageMs);
        const QList<QByteArray> ligne = FProcessus.readLine().trimmed().split(' ');
        if (ligne.size() == 2 && ligne[0] == "TCP")
            Port = ligne[1].toUShort();
    }
    ~TPairServeurPrincipal()
    {
        if (FProcessus.state() == QProcess::NotRunning)
            return;
        FProcessus.closeWriteChannel();
        if (!FProcessus.waitForFinished(5000))
            FProcessus.kill();
    }
    TPairServeurPrincipal(const TPairServeurPrincipal&) = delete;
    TPairServeurPrincipal& operator=(const TPairServeurPrincipal&) = delete;

    // A command line for the peer (see its program).
    void Ecrire(const QByteArray& ALigne) { FProcessus.write(ALigne + '\n'); }
    // The lines it printed so far after its first one, in order.
    const QStringList& Lignes()
    {
        while (FProcessus.canReadLine())
            FLignes << QString::fromUtf8(FProcessus.readLine().trimmed());
        return FLignes;
    }

    // 0 when the peer did not start.
    uint16_t Port = 0;

private:
    QProcess FProcessus;
    QStringList FLignes;
};

} // namespace sorv::essai
