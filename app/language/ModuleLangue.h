#pragma once
// A language module: a Qt resource file (.rcc) read as data, never as code.
// Its structure is checked whole (every offset, name and payload within the
// file, payloads inflated under a cap) before Qt's resource system sees it;
// it is then registered under a root of its own, so its named resources are
// also reachable as ":/sorv-langue/<n>/NAME" while the module is alive.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>

namespace sorv {

// What a module may hold: the file, its entries and their inflated bytes.
constexpr int64_t TailleMaximaleModuleLangue = 32 * 1024 * 1024;
constexpr int64_t TailleMaximaleContenuModuleLangue = 64 * 1024 * 1024;
constexpr int32_t NombreMaximalEntreesModuleLangue = 4096;

// The files of a resource file by path ("CHAINES", "images/LOGO.png"),
// payloads inflated. False, with the reason, when the bytes are no resource
// file or break a bound.
bool LireFichierRessources(const QByteArray& AOctets, QHash<QString, QByteArray>& AEntrees, QString& ARaison);

class TModuleLangue {
public:
    // Null, with the reason, when the file is missing, too large or not a
    // resource file.
    static std::shared_ptr<TModuleLangue> Charger(const QString& ANomFichier, QString* ARaison = nullptr);
    static std::shared_ptr<TModuleLangue> ChargerOctets(const QByteArray& AOctets, const QString& ANomFichier,
                                                        QString* ARaison = nullptr);
    ~TModuleLangue();
    TModuleLangue(const TModuleLangue&) = delete;
    TModuleLangue& operator=(const TModuleLangue&) = delete;

    QString NomFichier() const { return FNomFichier; }
    // ":/sorv-langue/<n>" while registered, else empty.
    QString Racine() const { return FRacine; }
    // A named resource at the module's top level (names ignore case);
    // empty when absent.
    bool ContientRessource(const QString& ANom) const;
    QByteArray Ressource(const QString& ANom) const;

private:
    TModuleLangue() = default;

    QString FNomFichier;
    QString FRacine;
    QByteArray FDonnees; // registered with Qt: kept as long as the module
    QHash<QString, QByteArray> FEntrees; // upper-cased path to bytes
};

// A loaded module; null stands for a code module's own resources.
using HModuleLangue = std::shared_ptr<const TModuleLangue>;

} // namespace sorv
