/*
 * Points the service code at folders under a temporary root through environment variables, for as
 * long as the object lives.
 */
#pragma once
// Temporary unit, state and credentials folders for the service tests.

#include "app/frame/ServiceNTKorvane.h"

#include <QDir>
#include <QTemporaryDir>

namespace sorv::test {

class DossiersServices {
public:
    DossiersServices()
    {
        // These variables belong to the whole process, so keep one instance at a time: destroying
        // either of two would unset them for both.
        qputenv("SORV_SYSTEMD_UNIT_DIR", QFile::encodeName(Unites()));
        qputenv("SORV_SERVICE_STATE_DIR", QFile::encodeName(Etats()));
        qputenv("SORV_SERVICE_CREDENTIALS_DIR", QFile::encodeName(Secrets()));
        // Makes waits return at once; the destructor does not undo this.
        TServiceControlManager::SetAttente([](uint32_t) {});
    }
    ~DossiersServices()
    {
        qunsetenv("SORV_SYSTEMD_UNIT_DIR");
        qunsetenv("SORV_SERVICE_STATE_DIR");
        qunsetenv("SORV_SERVICE_CREDENTIALS_DIR");
    }
    QString Unites() const { return FRacine.filePath("unites"); }
    QString Etats() const { return FRacine.filePath("etats"); }
    QString Secrets() const { return FRacine.filePath("secrets"); }
    QString Racine() const { return FRacine.path(); }

private:
    QTemporaryDir FRacine;
};

} // namespace sorv::test
