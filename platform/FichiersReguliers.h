#pragma once
// Files the program keeps (settings, units, credentials, journal backups):
// rewritten whole so that a full disk or a crash leaves the old content or
// the new one, never a cut or empty file; read only when they are regular
// files, and never more than a bound.

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <cstdint>
#include <functional>

namespace sorv::platform {

// What a rewrite gives the new file: APermissions always, or the mode and
// owner of the file it replaces (APermissions only for a new file).
enum class TDroitsRemplacement : uint8_t { Imposer, GarderExistants };

// Rewrites AChemin with AContenu: a new file in the target's folder, every
// write and its sync checked, renamed into place, then the folder synced. The
// new file is made unnamed (O_TMPFILE) and locked before it gets a temporary
// name (the target's followed by "." and six letters or digits), and stays
// locked until the folder is synced: SupprimerTemporaires, in any process,
// never takes it. Where the file system refuses O_TMPFILE, it is made under
// a name SupprimerTemporaires never takes ("." six letters or digits "~"),
// then renamed to a temporary name once locked. A
// link is followed: its regular file is replaced and the link stays. Only an
// absent target or a regular file is replaced; a device, a FIFO or a folder
// is refused and left untouched. False on failure, AErreur then naming the
// file and the cause; the old file is left whole (but for a failed sync of
// the folder, which comes after the rename).
bool RemplacerFichier(const QString& AChemin, const QByteArray& AContenu, QFileDevice::Permissions APermissions,
                      QString* AErreur = nullptr, TDroitsRemplacement ADroits = TDroitsRemplacement::Imposer);

// Creates AChemin with AContenu the same way, but puts it in place only
// where no entry of that name exists (a link is not followed): nothing is
// ever replaced, even an entry that appears during the write; AErreur then
// says "<path> existe déjà". A failure leaves no file of its own (one it
// placed before its folder's sync failed is removed).
bool CreerFichier(const QString& AChemin, const QByteArray& AContenu, QFileDevice::Permissions APermissions,
                  QString* AErreur = nullptr);

// Renames the entry ASource to ACible unless ACible exists (errno EEXIST):
// renameat2 RENAME_NOREPLACE, or a link then an unlink where the file system
// cannot refuse to replace; false otherwise.
bool RenommerSansRemplacer(const QString& ASource, const QString& ACible);

// The target named by a rewrite's temporary file name ANom, or empty when
// ANom is no such name.
QString CibleTemporaire(const QString& ANom);

// Removes from ADossier the temporary files that rewrites killed midway
// left, those whose target name AEstCible accepts: only regular files (a
// link is not followed), and never one that a rewrite still holds. The
// number removed.
int SupprimerTemporaires(const QString& ADossier, const std::function<bool(const QString& ACible)>& AEstCible);

// Copies the regular file ASource to ACible the same way.
bool CopierFichier(const QString& ASource, const QString& ACible, QFileDevice::Permissions APermissions,
                   QString* AErreur = nullptr);

// Appends to the regular file AChemin (created with APermissions when
// absent) what AContenu gives for its present size: all of it reaches the
// disk, or the file is cut back to that size. False with AErreur on failure.
bool AjouterAuFichier(const QString& AChemin, const std::function<QByteArray(qint64 ATaille)>& AContenu,
                      QFileDevice::Permissions APermissions, QString* AErreur = nullptr);

enum class TLectureFichier : uint8_t { Lu, Absent, NonRegulier, TropGrand, Echec };

// Reads a regular file of at most AMax bytes, AMax + 1 at the most read
// from it. Anything else (a FIFO, a device, a folder, even behind a link)
// is refused without a blocking read. AErreur names the file and the cause.
TLectureFichier LireFichierRegulier(const QString& AChemin, qint64 AMax, QByteArray& AContenu,
                                    QString* AErreur = nullptr);

// Moves the entry AChemin itself (a link is not followed) to ACible, or to
// ACible.2, ACible.3 ... when taken: never over an earlier one. The name
// used; empty when it could not be moved.
QString MettreDeCote(const QString& AChemin, const QString& ACible);

// For tests. AFaire runs with the target's path once a rewrite's or a
// creation's file is written and synced, just before it is put in place (a
// pause, an intruder); empty removes it.
void DefinirCrochetAvantMiseEnPlace(std::function<void(const QString& ACible)> AFaire);
// For tests: new files are made as on a file system that refuses O_TMPFILE.
void SimulerSansFichierAnonyme(bool ASans);

} // namespace sorv::platform
