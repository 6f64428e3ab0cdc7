#include "app/language/ModulesCode.h"

#include "app/language/ChainesRessources.h"

#include <QCoreApplication>

namespace sorv {

TModuleCode::TModuleCode(const QString& ANomFichier, const QString& ACheminDRC, QHash<int32_t, QString> ATableChaines)
    : FNomFichier(ANomFichier), FCheminDRC(ACheminDRC), FTableChaines(std::move(ATableChaines))
{
}

namespace {

QList<TModuleCode*>& Paquets()
{
    static QList<TModuleCode*> p;
    return p;
}

} // namespace

TModuleCode* ModuleCodePrincipal()
{
    static TModuleCode* principal = [] {
        QHash<int32_t, QString> table;
        for (const TChaineRessource& c : rs::Toutes)
            table.insert(c.Identifiant, QString::fromUtf16(c.Texte));
        // Lives as long as the process: resource strings are read until its end.
        return new TModuleCode(QCoreApplication::applicationFilePath(), QStringLiteral(":/sorv/code/DRC"),
                               std::move(table));
    }();
    return principal;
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
