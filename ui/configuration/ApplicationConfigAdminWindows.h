#pragma once
// The program's second personality: started with "CONFIG_ADMIN_WINDOWS" and
// one parameter argument, it is the configuration tool, run elevated.

#include "app/frame/ApplicationKorvane.h"
#include "core/services/MessageSimple.h"

namespace sorv {

class TFicheConfigAdminWindows;
struct IGestionSkin;

class TApplicationConfigAdminWindows : public TApplicationKorvane {
    SORV_CLASSE(TApplicationConfigAdminWindows, TApplicationKorvane)

    explicit TApplicationConfigAdminWindows(const QString& AParametres = QString());

    void Initialiser() override;
    void Finaliser() override;

    TFicheConfigAdminWindows* Fiche() const { return FFiche; }

protected:
    QCoreApplication* CreerApplicationQt(int& AArgc, char** AArgv) override;

private:
    QString FParametres;
    TFicheConfigAdminWindows* FFiche = nullptr;
    IPtr<IGestionSkin> FGestionSkin;
    IPtr<IPileGestionMessageSimple> FPile;
};

} // namespace sorv
