#pragma once
// Code modules: the parts of the program that carry resource strings (on
// this platform the program is one module; packages may register more).
// Each has its own string table (the texts its code declares), its
// resource-string list (DRC) compiled in as a Qt resource, and the language
// module that serves its resources once one is attached.

#include "app/language/ModuleLangue.h"

#include <QHash>
#include <QList>
#include <QString>

namespace sorv {

class TModuleCode {
public:
    // ACheminDRC: the Qt resource path of its DRC list, empty when it has none.
    TModuleCode(const QString& ANomFichier, const QString& ACheminDRC, QHash<int32_t, QString> ATableChaines);

    QString NomFichier() const { return FNomFichier; }
    QString CheminDRC() const { return FCheminDRC; }
    // Its own text for an identifier; empty when it has none.
    QString ChaineInterne(int32_t AIdentifiant) const { return FTableChaines.value(AIdentifiant); }
    bool ContientChaine(int32_t AIdentifiant) const { return FTableChaines.contains(AIdentifiant); }

    // Null while the module serves its own resources.
    HModuleLangue ModuleRessources() const { return FModuleRessources; }
    void SetModuleRessources(HModuleLangue AModule) { FModuleRessources = std::move(AModule); }

private:
    QString FNomFichier;
    QString FCheminDRC;
    QHash<int32_t, QString> FTableChaines;
    HModuleLangue FModuleRessources;
};

// The running executable's full path.
QString CheminExecutable();

// The program itself; first of ModulesCode.
TModuleCode* ModuleCodePrincipal();
// Every code module in load order, main module first. Main thread only.
QList<TModuleCode*> ModulesCode();
// A package's module, after those already registered; the caller keeps it
// alive until RetirerModuleCode.
void EnregistrerModuleCode(TModuleCode* AModule);
void RetirerModuleCode(TModuleCode* AModule);

} // namespace sorv
