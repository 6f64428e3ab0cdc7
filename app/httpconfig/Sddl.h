#pragma once
// Security descriptors as SDDL text: read, written back, and told in French.
// Accounts are the well-known ones ("BU", "BA", "WD", ...) and the machine's
// users and groups as "S-1-22-1-<uid>" and "S-1-22-2-<gid>".

#include <QList>
#include <QString>

#include <cstdint>

namespace sorv {

constexpr uint32_t GENERIC_READ_SDDL = 0x80000000u;
constexpr uint32_t GENERIC_WRITE_SDDL = 0x40000000u;
constexpr uint32_t GENERIC_EXECUTE_SDDL = 0x20000000u;
constexpr uint32_t GENERIC_ALL_SDDL = 0x10000000u;

constexpr uint8_t ACCESS_ALLOWED_ACE = 0;
constexpr uint8_t ACCESS_DENIED_ACE = 1;

struct TypeEntreeAcl {
    uint8_t Type = ACCESS_ALLOWED_ACE;
    QString Drapeaux;
    uint32_t Masque = 0;
    QString Sid; // as written: an alias or "S-1-..."
};

struct TypeDescripteurSddl {
    QString Proprietaire;
    QString Groupe;
    bool AvecDacl = false;
    bool DaclNulle = false;
    QString DrapeauxDacl; // "P", "AR", "AI" as written
    QList<TypeEntreeAcl> Entrees;
};

// False when the text is no SDDL this system reads.
bool LireSddl(const QString& ASddl, TypeDescripteurSddl& ADescripteur);
bool SddlValide(const QString& ASddl);
QString EcrireSddl(const TypeDescripteurSddl& ADescripteur);

// The account of a SID on this machine; false when it cannot be looked up.
bool NomCompteSid(const QString& ASid, QString& ADomaine, QString& ANom);
// "domaine\nom", or the name alone; empty when unknown.
QString CompteSid(const QString& ASid);
// The SID of an account named as CompteSid writes it, or of a local user or
// group name; empty when there is none.
QString SidDeCompte(const QString& ACompte);

// The readable lines of the rights, then an empty line and "SDDL : <text>".
QString SddlEnClair(const QString& ASddl);

} // namespace sorv
