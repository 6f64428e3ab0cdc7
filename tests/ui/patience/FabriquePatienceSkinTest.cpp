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
    QPointer<TKorSkinPatience> fenetre = dynamic_cast<TFichePatienceSkin*>(f.get())->Fenetre();
    ASSERT_TRUE(fenetre);
    EXPECT_EQ(fenetre->GetOptions(), 2);
    f->Afficher();
    EXPECT_TRUE(fenetre->isVisible());
    EXPECT_TRUE(fenetre->JaugeInfinie()->EnMarche());
    f->Fermer();
    EXPECT_FALSE(fenetre->isVisible());
    f = nullptr; // the last holder frees the window
    EXPECT_FALSE(fenetre);
}
