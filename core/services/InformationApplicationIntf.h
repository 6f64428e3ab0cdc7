#pragma once
// The running program's identity (names, version, titles, data folders),
// registered by the application before anything else.

#include "core/services/DictionnaireExtensions.h"
#include "core/types/TypeVersion.h"

namespace sorv {

struct IInformationApplication : virtual IInterface {
    SORV_IID(IInterface, "{BA438C2C-D1FB-4457-82B3-52BF1C57E4E1}")
    virtual uint8_t GetGenreComposant() = 0;
    // A copy; its NomApplication is the application name peers must share.
    virtual TypeVersion GetVersion() = 0;
    virtual QString GetCodeProduit() = 0;
    virtual QString GetNomComplet() = 0;
    virtual QString GetNomEtMillesime() = 0;
    virtual QString GetTitreApplication(int32_t ANombreNumeros, uint32_t AOptions) = 0;
    virtual QString TitreVersion(const TypeVersion& AVersion, int32_t ANombreNumeros, uint32_t AOptions) = 0;
    virtual QString TitreVersionProduit(const TypeVersion& AVersion, int32_t ANombreNumeros, uint32_t AOptions,
                                        uint8_t AGenreProduit, uint8_t AGenreComposant) = 0;
    virtual uint8_t DecalerVersion(uint8_t AGenreProduit, uint8_t AVersionMajeure, int32_t ADecalage) = 0;
    virtual QString GetNomCourt() = 0;
    virtual QString GetNomComposant() = 0;
    virtual QString GetMillesime() = 0;
    virtual QString GetCodePays() = 0;
    virtual uint8_t GetGenreProduit() = 0;
    virtual bool GetSurVolumeLocal() = 0;
    // ABase 0 all users' data, 1 the user's data, 2 the temporary folder.
    virtual QString GetRepertoire(uint8_t ABase, uint8_t AProfondeur, bool ACreer) = 0;
};

inline IPtr<IInformationApplication> GetInformationApplication()
{
    return GetExtensionTypee<IInformationApplication>();
}

inline bool TryGetInformationApplication(IPtr<IInformationApplication>& AInformation)
{
    return TryGetExtensionTypee(AInformation);
}

} // namespace sorv
