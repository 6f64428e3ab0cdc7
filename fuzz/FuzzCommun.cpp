/*
 * Walks a record's fields through their serialisers, supplies the service methods whose arguments
 * are read, and makes the process's scratch folder. The method list joins the macro-declared
 * service to a description built by hand. That description and the folder are both made at first
 * use and kept in function statics, so later calls return the same ones.
 */
#include "fuzz/FuzzCommun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace sorv::fuzz {

int32_t SerialiserChamps(const TInfosChamps& AChamps, TypeModeSerialisation AMode, void* AArticle,
                         IFormatterTypesSimples* AFormatter)
{
    int32_t total = 0;
    // A field with a parent is passed over, and one without a serialiser adds nothing to the
    // total.
    for (TInfoChamp* c : AChamps.GetListeChamps())
        if (!c->FParent && c->FSerialiseur)
            total += c->FSerialiseur(AMode, static_cast<uint8_t*>(AArticle) + c->FOffset, AFormatter);
    return total;
}

IPtr<IInfoServiceInvocable> DescriptionTableauOuvert()
{
    // Never destroyed: the registries it refers to may be gone at exit.
    static const auto* i = new IPtr<IInfoServiceInvocable>([] {
        namespace P = DrapeauParametre;
        TInfoTypeInterface type{TGUID::Parse("{5F0E8A8C-2B1D-4C6E-9A7B-3D2C1E0F4A62}"),
                                QStringLiteral("IServiceFuzzOuvert"),
                                {}};
        // For the pfArray parameters the type given is the element's, not a container's.
        type.Methodes.push_back({QStringLiteral("Ouvert"),
                                 TypeConventionAppel::ccSafeCall,
                                 TypeInfo<int32_t>(),
                                 {{QStringLiteral("Entiers"), uint8_t(P::pfConst | P::pfArray), TypeInfo<int32_t>()},
                                  {QStringLiteral("Textes"), uint8_t(P::pfConst | P::pfArray), TypeInfo<QString>()},
                                  {QStringLiteral("G"), P::pfConst, TypeInfo<TGUID>()}}});
        return IPtr<IInfoServiceInvocable>(New<TInfoServiceInvocableAuto>(type));
    }());
    return *i;
}

std::vector<TInfoMethodeServiceInvocable*> MethodesAppel()
{
    std::vector<TInfoMethodeServiceInvocable*> r;
    // The order is part of the input format: selector byte n means entry n - 1, so reordering
    // changes what existing seeds reach.
    for (const IPtr<IInfoServiceInvocable>& i : {InfoService<IServiceFuzz>(), DescriptionTableauOuvert()})
        for (int32_t m = 3; m < i->GetNombreMethodes(); ++m)
            r.push_back(i->GetInfoMethodeDIndice(m));
    return r;
}

QString DossierTemporaireFuzz()
{
    static const QString dossier = [] {
        QTemporaryDir d(QDir::temp().filePath(QStringLiteral("sorv-fuzz-XXXXXX")));
        if (!d.isValid())
            std::abort();
        // Otherwise d's destructor would delete the folder as this lambda returns.
        d.setAutoRemove(false);
        // Removed without Qt, whose globals may be gone by then; never freed
        // for the same reason.
        static const std::string* chemin = new std::string(QFile::encodeName(d.path()).toStdString());
        // atexit takes a plain function pointer, so the lambda captures nothing and reaches the
        // path through the static.
        std::atexit([] {
            std::error_code e;
            std::filesystem::remove_all(*chemin, e);
        });
        return d.path();
    }();
    return dossier;
}

} // namespace sorv::fuzz
