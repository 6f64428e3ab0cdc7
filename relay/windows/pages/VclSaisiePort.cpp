/*
 * Asks for a port in an in-place text entry and decides whether the typed text can be kept. The
 * cell variant works out its rectangle and joins the common entry function, which strips spaces,
 * has the text classed, turns the class into a message and shows it. The caller's text is
 * overwritten only at the end of that path, and what is kept is the text itself, so a service name
 * stays a name.
 */
#include "relay/windows/pages/VclSaisiePort.h"

#include "core/services/MessageSimple.h"
#include "net/wire/UtilitairesReseau.h"

namespace sorv {

namespace {

const QString SServiceIntrouvable =
    QStringLiteral("Impossible de trouver le service %s. Vérifier l'orthographe ou définir le service.");
const QString SPortInvalide = QStringLiteral("%d n'est pas un numéro de port valide.");
const QString SPortReserve = QStringLiteral(
    "%d est un numéro de port TCP réservé. Il est possible que cela pose des problèmes de compatibilité avec "
    "d'autres applications.");

} // namespace

uint8_t ClasserPort(const QString& ATexte, uint8_t AProtocole, int64_t& APort)
{
    APort = 0;
    bool ok = false;
    // Empty text or a number beyond 32 bits fails here too and goes on to the service lookup.
    const int32_t n = ATexte.toInt(&ok);
    if (ok) {
        APort = n;
    } else {
        QString nomProtocole;
        int numeroProtocole = 0;
        if (AProtocole == 0) {
            nomProtocole = QStringLiteral("udp");
            numeroProtocole = 17;
        } else if (AProtocole == 1) {
            nomProtocole = QStringLiteral("tcp");
            numeroProtocole = 6;
        }
        auto port = GetServiceParNom(ATexte, nomProtocole);
        // Second try with the protocol given as its number, "17" or "6". Without a protocol there
        // is only the first lookup, with an empty protocol name.
        if (!port && numeroProtocole != 0)
            port = GetServiceParNom(ATexte, QString::number(numeroProtocole));
        if (!port)
            return CP_ServiceInconnu;
        APort = *port;
    }
    // Taken as unsigned: a negative number lands above 65535.
    const uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(APort));
    // 8080 falls here and 50000 in the next range; 0, 70000 and -1 (seen as 4294967295) match
    // neither and end as invalid.
    if (u >= 1 && u <= 0xBFFF)
        return CP_PortReserve;
    if (u >= 0xC000 && u <= 0xFFFF)
        return CP_PortDynamique;
    return CP_PortInvalide;
}

QString MessageClassePort(uint8_t AClasse, const QString& ATexte, int64_t APort)
{
    switch (AClasse) {
    case CP_ServiceInconnu:
        return QString(SServiceIntrouvable).replace(QStringLiteral("%s"), ATexte);
    case CP_PortInvalide:
        return QString(SPortInvalide).replace(QStringLiteral("%d"), QString::number(APort));
    case CP_PortReserve:
        return QString(SPortReserve).replace(QStringLiteral("%d"), QString::number(APort));
    default:
        return {};
    }
}

QString NettoyerSaisiePort(const QString& ATexte)
{
    QString t = ATexte;
    t.remove(QLatin1Char(' '));
    return t;
}

bool VerifierPort(const QString& ATexte, uint8_t AProtocole, bool AModal)
{
    int64_t port = 0;
    const uint8_t classe = ClasserPort(ATexte, AProtocole, port);
    const QString message = MessageClassePort(classe, ATexte, port);
    // A dynamic port has an empty message and opens no box. A reserved port is reported yet still
    // accepted.
    if (!message.isEmpty())
        AfficherMessageSimple(true, message, QString(), GMS_Information, BMS_OK, nullptr, false, AModal);
    return ClasseAcceptee(classe);
}

} // namespace sorv

#include "ui/inputs/ChampsSaisie.h"

#include <QAbstractItemView>

namespace sorv {

TSaisieTexteSurPlace& SaisieTexteSurPlace()
{
    // Built on the first call and returned by reference, so a function assigned to the result
    // serves later entries.
    static TSaisieTexteSurPlace saisie = [](QWidget* AHote, const QRect& ARect, QString& ATexte) {
        return SaisirSurPlace(AHote, ARect, ATexte, 30);
    };
    return saisie;
}

bool SaisirPort(QString& ATexte, uint8_t AProtocole, QWidget* AControle, const QRect& ARect, bool& AAnnule)
{
    QString texte = ATexte;
    // A false return with AAnnule also false means the port was refused, not that the entry was
    // cancelled.
    AAnnule = !SaisieTexteSurPlace()(AControle, ARect, texte);
    if (AAnnule)
        return false;
    // Done before the check: toInt rejects inner spaces, and the number would then be looked up as
    // a service name.
    texte = NettoyerSaisiePort(texte);
    if (!VerifierPort(texte, AProtocole, true))
        return false;
    ATexte = texte;
    return true;
}

bool SaisirPortSurRect(QString& ATexte, uint8_t AProtocole, QWidget* AControle, const QRect& ARect, bool& AAnnule)
{
    return SaisirPort(ATexte, AProtocole, AControle, ARect, AAnnule);
}

bool SaisirPortDansCellule(QString& ATexte, uint8_t AProtocole, QAbstractItemView* AListe, int ALigne, int AColonne,
                           bool& AAnnule)
{
    // visualRect answers in viewport coordinates, so the viewport is the host, not the view.
    // Without a model the rectangle stays null.
    QWidget* hote = AListe ? AListe->viewport() : nullptr;
    QRect rect;
    if (AListe && AListe->model())
        rect = AListe->visualRect(AListe->model()->index(ALigne, AColonne));
    return SaisirPort(ATexte, AProtocole, hote, rect, AAnnule);
}

} // namespace sorv
