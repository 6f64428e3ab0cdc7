#include "app/language/ModulesCode.h"

#include "app/language/ChainesRessources.h"

#include "core/object/ClasseFinalisable.h"

#include <QFileInfo>

namespace sorv {

TModuleCode::TModuleCode(const QString& ANomFichier, const QString& ACheminDRC, QHash<int32_t, QString> ATableChaines)
    : FNomFichier(ANomFichier), FCheminDRC(ACheminDRC), FTableChaines(std::move(ATableChaines))
{
}

namespace {

// Never destroyed: read by a finaliser.
QList<TModuleCode*>& Paquets()
{
    static auto* p = new QList<TModuleCode*>;
    return *p;
}

} // namespace

// At the end, the language modules go back to Qt before its resource list does.
void LibererModulesRessources()
{
    for (TModuleCode* m : ModulesCode())
        m->SetModuleRessources(nullptr);
}

TModuleCode* ModuleCodePrincipal()
{
    static TModuleCode* principal = [] {
        QHash<int32_t, QString> table;
        for (const TChaineRessource& c : rs::Toutes)
            table.insert(c.Identifiant, QString::fromUtf16(c.Texte));
        TClasseFinalisable::Enregistrer(&LibererModulesRessources);
        // Lives as long as the process: resource strings are read until its end.
        return new TModuleCode(CheminExecutable(), QStringLiteral(":/sorv/code/DRC"), std::move(table));
    }();
    return principal;
}

QString CheminExecutable()
{
    // Known before the Qt application exists.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QList<TModuleCode*> ModulesCode()
{
    return QList<TModuleCode*>{ModuleCodePrincipal()} + Paquets();
}

void EnregistrerModuleCode(TModuleCode* AModule)
{
    if (AModule && AModule != ModuleCodePrincipal() && !Paquets().contains(AModule))
        Paquets().append(AModule);
}

void RetirerModuleCode(TModuleCode* AModule)
{
    Paquets().removeAll(AModule);
}

} // namespace sorv
