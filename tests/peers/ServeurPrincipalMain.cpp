// The test peer main server in its own process: listens on a free loopback
// port, prints "TCP <port>" on its first line, and serves until its
// standard input closes. Orders: the test order classes (a plain answer, an error
// answer, a raised exception), processed for interlocutor 16.
#include "tests/net/orders/OrdresEssai.h"
#include "tests/peers/ServeurPrincipalEssai.h"

#include "core/object/Serialisation.h"

#include <QCoreApplication>

#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

using namespace sorv;
using namespace sorv::essai;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RegisterCoreTypes();
    DeclarerOrdresEssai();
    TServeurPrincipal serveur;
    if (!serveur.Actif) {
        std::fprintf(stderr, "impossible d'écouter\n");
        return 1;
    }
    IPtr<IInterlocuteur> ici;
    CreerInterlocuteurClientUnique(16, serveur.Role.get(), 1, ici, 0);
    serveur.Interlocuteurs.insert(16, ici);
    serveur.Role->FSurErreur = [](const QString& m) { std::fprintf(stderr, "erreur %s\n", qPrintable(m)); };
    std::printf("TCP %u\n", unsigned(serveur.Role->GetPortTcpNum()));
    std::fflush(stdout);
    // The test ends the peer by closing its input.
    QSocketNotifier entree(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&entree, &QSocketNotifier::activated, &app, [&entree] {
        char tampon[256];
        if (::read(STDIN_FILENO, tampon, sizeof tampon) <= 0) {
            entree.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    const int code = app.exec();
    serveur.Interlocuteurs.clear();
    ici = nullptr;
    return code;
}
