#pragma once
// A program folder of its own for the language tests: Config.lng and the
// modules in a temporary folder, the main code module back on its own
// resources and no dictionary kept, before and after each test.

#include "app/language/ChangementDeLangue.h"
#include "app/language/ModulesCode.h"
#include "app/language/Traduction.h"
#include "core/object/ObjetInterfacable.h"
#include "core/types/Traceur.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace sorv::test {

inline QByteArray OctetsModule(const char* ANom)
{
    QFile f(QStringLiteral(SORV_MODULES_TEST "/") + QString::fromLatin1(ANom));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

inline QByteArray LireOctets(const QString& ANom)
{
    QFile f(ANom);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

inline void EcrireOctets(const QString& ANom, const QByteArray& AOctets)
{
    QFile f(ANom);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(AOctets);
}

// A listener that keeps what it is told.
class TNotifiableTest : public TObjetInterfacable, public virtual INotifiableChangementDeLangue {
public:
    using inherited = TObjetInterfacable;
    SORV_INTERFACES(INotifiableChangementDeLangue)
    TNotifiableTest(QString ANom, QStringList* AJournal, bool AAccepte = true)
        : TObjetInterfacable(true), FNom(std::move(ANom)), FJournal(AJournal), FAccepte(AAccepte)
    {
    }
    bool PeutChanger(const HModuleLangue& AModule) override
    {
        Module = AModule;
        FJournal->append(FNom + QStringLiteral(" PeutChanger"));
        return FAccepte;
    }
    void Changer(const HModuleLangue&) override { FJournal->append(FNom + QStringLiteral(" Changer")); }
    std::weak_ptr<const TModuleLangue> Module;

private:
    QString FNom;
    QStringList* FJournal;
    bool FAccepte;
};

class EnvironnementLangue : public ::testing::Test {
protected:
    void SetUp() override { Reinitialiser(); }
    void TearDown() override { Reinitialiser(); }

    void Reinitialiser()
    {
        ArreterMiseAJourDiffereeModuleDeLangue();
        TSingletonDictionnaireTraductions::Liberer();
        DefinirFichierDRC({});
        for (TModuleCode* m : ModulesCode())
            m->SetModuleRessources(nullptr);
        DefinirDossierExecutable(FDossier.path());
        DefinirTestModeService([] { return false; });
        RelireConfigLng();
    }

    // Frees the selection (no listener left), so Config.lng is read again.
    static void RelireConfigLng()
    {
        // A resource string read meanwhile may have made the dictionary, a listener.
        TSingletonDictionnaireTraductions::Liberer();
        IPtr<INotifiableChangementDeLangue> n(New<TNotifiableTest>(QString(), nullptr));
        AjouterNotifiableChangementDeLangue(n.get());
        SupprimerNotifiableChangementDeLangue(n.get());
    }

    QString Chemin(const QString& ANom) const { return FDossier.filePath(ANom); }
    void EcrireConfigLng(const QByteArray& AOctets)
    {
        EcrireOctets(Chemin("Config.lng"), AOctets);
        RelireConfigLng();
    }
    void CopierModule(const char* AModele, const QString& ANom) { EcrireOctets(Chemin(ANom), OctetsModule(AModele)); }

    // The lines a tracer writes.
    struct TTraces {
        TCustomTraceur Traceur;
        QStringList Lignes;
        TTraces()
        {
            Traceur.SetOnTraceChangeEvent([this](TCustomTraceur*, const QString& l) { Lignes.append(l); });
        }
        QString Texte() const { return Lignes.join(u'\n'); }
    };

    QTemporaryDir FDossier;
};

} // namespace sorv::test
