/*
 * Declares a record whose member initialisers are the default options, with one accessor for the
 * constant defaults and one for the live values. Both return references to single objects, so a
 * write through the live accessor is seen by later readers.
 */
#pragma once
// The product line's developer options: one process-wide live record, a copy
// of the defaults until an option file overrides it.

#include <QString>

#include <cstdint>

namespace sorv {

struct TypeOptionsCommunProduits {
    bool debug = false;
    bool autoriser_mdpSPR_vide = false;
    // The group types have no name, so a group is reached through its member, as in
    // OptionsCommunProduits().SMS.PortServeurTest.
    struct {
        bool compactagebase = false;
        int32_t niveauarchivagebase = 1;
        int32_t niveausauvegardebase = 1;
    } tracetacheauto;
    bool autoriser_motdepasseadminvide = false;
    struct {
        bool urltestactive = false;
        QString urltest = QStringLiteral("https://test.invalid/demandeexportsts");
    } demandeexportsts;
    struct {
        bool urltestactive = false;
        QString urltest = QStringLiteral("https://test.invalid/demandeexportent");
    } demandeexportent;
    struct {
        bool actif = true;
        bool testserveurmaj = false;
        bool urltestactive = false;
        QString urltest = QStringLiteral("https://test.invalid/majauto");
        uint32_t timersleep = 0;
    } majautoserviceweb;
    struct {
        bool urltestactive = false;
        QString urltest = QStringLiteral("https://test.invalid/infosdyn");
    } infosdynserviceweb;
    struct {
        bool Envoyer = true;
        bool TracerEnvoi = false;
        bool TracerReponse = false;
        bool ModeTest = false;
        QString NomServeurTest = QStringLiteral("sms.test.invalid");
        int32_t PortServeurTest = 80;
        int32_t VersionGestionnaireSMS = 30;
    } SMS;
    bool VerifRegistreMenuKorvane = true;
    struct {
        int32_t Seuil = 20;
        int32_t NbNotifications = 10;
    } NotifiantReseau;
    struct {
        bool TracesThreadEcoute = false;
        bool ActiverGenerationCertificat = false;
    } serveurhttp;
};

const TypeOptionsCommunProduits& OptionsCommunProduitsParDefaut();
// Keep the result as a reference: a plain auto variable would be a copy, and changes to it would
// not reach the live record. Assigning OptionsCommunProduitsParDefaut() to it restores all the
// options at once.
TypeOptionsCommunProduits& OptionsCommunProduits();

} // namespace sorv
