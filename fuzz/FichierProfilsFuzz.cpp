// Reads arbitrary bytes as the users base's ".profils" file in its current
// format, as the manager loads it: the file header (signature, product,
// versions), the formatter's parameters and every data item. A loaded base
// or a clean refusal, never a crash or an allocation sized from a bad count.
#include "store/base/ResultatBase.h"
#include "store/netbase/CommandeModification.h"
#include "store/users/GestionBaseUtilisateurs.h"
#include "store/users/InstanciateursBase.h"

#include "fuzz/FuzzCommun.h"

#include <QDir>
#include <QFile>

using namespace sorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QDir dossier = [] {
        RegisterCoreTypes();
        RegisterStoreTypes();
        RegisterNetBaseTypes();
        return QDir(fuzz::DossierTemporaireFuzz());
    }();
    const QString chemin = dossier.filePath(QStringLiteral("base.profils"));
    {
        QFile f(chemin);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    IPtr<IGestionNetBaseUtilisateurs> g(New<TGestionBaseUtilisateurs>(
        New<TInstanciateurBaseUTIRelais>(QStringLiteral("Sorv"), 0, 2), QString(), nullptr));
    g->SetNomFichier(chemin);
    g->Instancier();
    try {
        if (g->Charger(false)) {
            for (const TypeUtilisateur& u : g->GetBaseXi()->Utilisateurs()->Articles())
                (void)u.Nom.size();
            for (const TypeProfilServeur& p : g->GetBaseXi()->Profils()->Articles())
                (void)p.Nom.size();
        }
    } catch (const std::exception&) {
    }
    g->Liberer();
    QFile::remove(chemin);
    return 0;
}
