// Class tokens of the core's own classes: each answers its name and its
// parent, inheritance queries follow the chain, and an instance answers its
// dynamic class through the base's ClassType.
#include "core/invoke/InfoServiceInvocable.h"
#include "core/invoke/InvocateurMultiple.h"
#include "core/object/Flux.h"
#include "core/object/Serialisation.h"
#include "core/types/Traceur.h"

#include <gtest/gtest.h>

#include <memory>

using namespace sorv;

namespace {

struct CasJeton {
    const TClasse& classe;
    const char* nom;
    const char* parent;
};

// Each case must have a parent, so TObject, the root, cannot go through here and is checked apart
// by the caller.
void VerifierJetons(std::initializer_list<CasJeton> ACas)
{
    for (const CasJeton& c : ACas) {
        // Adds the class name to any failure below, since all cases share the same lines.
        SCOPED_TRACE(c.nom);
        EXPECT_STREQ(c.classe.Nom, c.nom);
        // An ASSERT because the next checks follow Parent; on failure it leaves this helper and
        // the remaining cases are not run.
        ASSERT_NE(c.classe.Parent, nullptr);
        EXPECT_STREQ(c.classe.Parent->Nom, c.parent);
        EXPECT_TRUE(c.classe.HeriteDe(*c.classe.Parent));
        EXPECT_TRUE(c.classe.HeriteDe(TObject::Classe()));
        // The relation must not hold backwards, which would expose a query that answers yes to
        // everything.
        EXPECT_FALSE(c.classe.Parent->HeriteDe(c.classe));
    }
}

} // namespace

TEST(JetonsClasses, CoreClassesAnswerTheirNameAndParent)
{
    EXPECT_STREQ(TObject::Classe().Nom, "TObject");
    EXPECT_EQ(TObject::Classe().Parent, nullptr);
    VerifierJetons({
        {Exception::Classe(), "Exception", "TObject"},
        {EReadError::Classe(), "EReadError", "EStreamError"},
        {TStream::Classe(), "TStream", "TObject"},
        {TMemoryStream::Classe(), "TMemoryStream", "TStream"},
        {TCustomFormatSerialisation::Classe(), "TCustomFormatSerialisation", "TObject"},
        {TCustomTraceur::Classe(), "TCustomTraceur", "TObject"},
        {TGestionnaireInvocateursMultiples::Classe(), "TGestionnaireInvocateursMultiples", "TObject"},
        {TConteneurParametre::Classe(), "TConteneurParametre", "TObject"},
        {TInfoParametreServiceInvocable::Classe(), "TInfoParametreServiceInvocable", "TObject"},
        {TInfoMethodeServiceInvocable::Classe(), "TInfoMethodeServiceInvocable", "TObject"},
    });
    // These two chains meet only at TObject, so neither class descends from the other.
    EXPECT_FALSE(TMemoryStream::Classe().HeriteDe(Exception::Classe()));
}

TEST(JetonsClasses, InstancesAnswerTheirDynamicClass)
{
    // Held as a TObject so that the name can come only from the object itself, not from the type
    // of the pointer.
    std::unique_ptr<TObject> flux = std::make_unique<TMemoryStream>();
    EXPECT_EQ(flux->ClassName(), QStringLiteral("TMemoryStream"));
    EXPECT_TRUE(flux->InheritsFrom(TStream::Classe()));
    EXPECT_FALSE(flux->InheritsFrom(Exception::Classe()));

    const EReadError erreur(QStringLiteral("x"));
    const Exception& e = erreur;
    EXPECT_EQ(e.ClassName(), QStringLiteral("EReadError"));
    EXPECT_TRUE(e.InheritsFrom(Exception::Classe()));
    // Cloned through the base reference, the copy keeps the derived class. The caller owns it.
    std::unique_ptr<Exception> copie(e.Clone());
    EXPECT_EQ(copie->ClassName(), QStringLiteral("EReadError"));
}
