// Feeds arbitrary text to the security settings: as the settings text the
// security page sends, and as a settings document whose section is read at
// construction and applied by a reload. Every failure must be a clean
// exception; the blacklist and the limiter stay usable.
#include "net/admission/ParametreSecuriteClientServeur.h"

#include "core/text/XMLFormateur.h"
#include "tests/support/PersistanceMemoire.h"

#include <QCoreApplication>

using namespace sorv;

namespace {

void Appliquer(TPersistanceMemoire* APersistance, const QString* ATexte)
{
    IPtr<IPersistanceParametresApplicatif> garde(APersistance);
    TClassBlackListageClientServeur bl;
    TClassLimitationDemandeDePresence limitation;
    try {
        Possede<TParametreSecuriteClientServeur> ps(New<TParametreSecuriteClientServeur>(APersistance));
        ps->Associer(&bl, &limitation);
        if (ATexte)
            ps->SetTousParametres(*ATexte);
        else
            ps->Recharger();
        (void)ps->GetEtatSurveillance();
    } catch (const Exception&) {
    }
    (void)bl.EstDansListe(QStringLiteral("10.0.0.1"), TypeParametreSecuriteClientServeur::ParametreSecuriteClientServeur_AdresseControlee);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The statistics timer needs an event dispatcher. Never destroyed: Qt's
    // own statics may be gone by the time static destructors run.
    static int nombre = *argc;
    new QCoreApplication(nombre, *argv);
    RegisterCoreTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray octets(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString texte = QString::fromUtf8(octets);
    Appliquer(New<TPersistanceMemoire>(), &texte);
    DocumentXML doc;
    try {
        doc = ChargerXML(octets);
    } catch (const EErreurXML&) {
        return 0;
    }
    if (xmlDocGetRootElement(doc.get()))
        Appliquer(New<TPersistanceMemoire>(std::move(doc)), nullptr);
    return 0;
}
