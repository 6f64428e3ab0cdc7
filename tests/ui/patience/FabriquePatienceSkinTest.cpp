/*
 * Follows a wait window obtained through a registered factory, then drives one through progress
 * calls alone. The first test registers the factory, creates the window, withdraws the factory and
 * goes on using the window until its last holder lets go. The second sends the sequence of a file
 * opening through IProgression and reads the effects on the window.
 */
#include "ui/patience/FabriquePatienceSkin.h"
#include "ui/patience/JaugeInfinie.h"
#include "ui/patience/Patience.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace sorv;

TEST(FabriquePatienceSkin, FenetreParLaFabriqueEnregistree)
{
    IPtr<IFabriquePatience> fabrique(New<TFabriquePatienceSkin>());
    TSingletonDictionnaireExtensions::AjouterExtension(IFabriquePatience::IID, fabrique.get());
    IPtr<IFichePatienceVcl> f;
    CreerPatienceSkin(nullptr, QStringLiteral("Connexion en cours ..."), 2, f);
    TSingletonDictionnaireExtensions::SupprimerExtension(IFabriquePatience::IID);
    ASSERT_TRUE(f);
    // QPointer turns null when the window is destroyed, which the last check relies on.
    QPointer<TKorSkinPatience> fenetre = dynamic_cast<TFichePatienceSkin*>(f.get())->Fenetre();
    ASSERT_TRUE(fenetre);
    EXPECT_EQ(fenetre->GetOptions(), 2);
    f->Afficher();
    EXPECT_TRUE(fenetre->isVisible());
    EXPECT_TRUE(fenetre->JaugeInfinie()->EnMarche());
    // Closing hides the window without freeing it, since f still holds it.
    f->Fermer();
    EXPECT_FALSE(fenetre->isVisible());
    f = nullptr; // the last holder frees the window
    EXPECT_FALSE(fenetre);
}

TEST(FabriquePatienceSkin, LesEtapesDesFichiersPassentParLaFenetre)
{
    IPtr<TFichePatienceSkin> f(New<TFichePatienceSkin>(nullptr, QStringLiteral("Ouverture"), 0));
    QPointer<TKorSkinPatience> fenetre = f->Fenetre();
    ASSERT_TRUE(fenetre);
    IPtr<IProgression> p = Query<IProgression>(static_cast<IFichePatienceVcl*>(f.get()));
    ASSERT_TRUE(p);
    // What a base file's opening does.
    p->SetTexte(QStringLiteral("Conversion de la base"));
    p->Reinitialiser();
    p->SetMaximum(4);
    p->Demarrer();
    EXPECT_TRUE(fenetre->isVisible());
    p->Avancer(1);
    p->Avancer(1);
    // Two steps of 1 out of 4 give 2.
    EXPECT_EQ(fenetre->Valeur(), 2u);
    EXPECT_FALSE(p->EstInterrompu());
    p->SetOptions(1);
    EXPECT_EQ(p->GetOptions(), 1);
    p->Terminer();
    EXPECT_FALSE(fenetre->isVisible());
}
