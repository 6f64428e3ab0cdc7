#pragma once
// File, folder and drive services. Failures are reported by the result
// (False, an empty text, 0), not by exceptions. Recursive walks never
// follow a symbolic link to a folder.

#include "core/object/ClasseFinalisable.h"
#include "core/services/PersistanceParametresApplicatifIntf.h"
#include "core/services/ProgressionIntf.h"
#include "core/object/Serialisation.h"

#include <QStringList>

namespace sorv {

class TFile : public TClasseNonInstanciable {
public:
    static bool Exists(const QString& APath);
    // A symbolic link is removed itself, never what it points to.
    static bool Delete(const QString& APath);
    // Same size and same bytes; EFOpenError when a file cannot be opened.
    static bool SameFile(const QString& APath1, const QString& APath2);
    static TDateTime CreationTime(const QString& APath);
    static TDateTime LastWriteTime(const QString& APath);
    static int64_t GetSize(const QString& APath);
    static QString ReplaceIllegalChars(const QString& APath, QChar AReplaceTo, const QString& AExtraIllegal);
    static QString ExactFileCase(const QString& APath);
    static QString ExpandName(const QString& APath);
    // The file systems here keep no settable creation time: does nothing
    // beyond checking that the file can be opened for writing.
    static void ModifierDateDeCreationDuFichier(const QString& ANomFichier, TDateTime aDateCreation);
    static bool DroitReelDEcrireDansRepertoire(const QString& APathRep);
    static bool EstCheminUNC(const QString& APathRep);
    // A new empty file with a unique name (in the temporary folder when
    // APathRep is empty), beginning with up to three characters of the
    // prefix; with AExtension (dot included) the created file carries it.
    static QString NomFichierTemporaire(const QString& APathRep, const QString& APrefixe, const QString& AExtension);
};

class TDirectory : public TClasseNonInstanciable {
public:
    static bool CreateDirectory(const QString& APath);
    static bool Exists(const QString& APath);
    static bool Delete(const QString& APath, bool ARecursive);
    static bool DeleteContent(const QString& APath, const QString& AFiltre);
    // True when every file and folder was copied (existing files are kept).
    static bool CopyDirectory(const QString& APath, const QString& APathDest, bool AAvecRecopieDesRepertoireVide,
                              IProgression* AProgression);
    static QStringList GetDirectories(const QString& APath);
    static QStringList GetFiles(const QString& APath, const QString& AMasque, bool UniquementLesFichiers);
    static int32_t FilesCount(const QString& APath);
    static int32_t AllFilesCount(const QString& APath, const QString& AFiltre, bool AvecSousRepertoire);
    // Known folders by their CSIDL number; empty for the others.
    static QString SpecialFolder(int32_t ACSIDL_Folder, quintptr AHandle = 0);
    static QString DeleteDirectoryUnauthorizedChar(const QString& ADirectoryName);
    static bool SetReadOnly(const QString& APath, bool AReadOnly, const QString& AFiltre);
};

// The class library's file-mask match ("*.*" matches every name).
bool CorrespondAuMasque(const QString& ANom, const QString& AMasque);

enum class EDiskStatus : uint8_t {
    DS_UnKnown,
    DS_Success,
    DS_FileNotFound,
    DS_PathNotFound,
    DS_DriveIsInvalid,
    DS_DiskHasFiles,
    DS_DiskIsEmpty,
    DS_NoDiskInDrive,
    DS_DiskIsUnAccessible,
    DS_DiskIsFull,
    DS_DiskIsCorrupted,
    DS_DiskIsUnFormatted,
    DS_DiskIsWriteProtected,
    DS_NetworkUnReachable
};

class TDisqueInfos : public TObject {
    SORV_CLASSE(TDisqueInfos, TObject)
    explicit TDisqueInfos(const QString& AStrLecteurOrPath);

    EDiskStatus GetStatutDisque(QString* APtrMessage) const;
    int32_t GetTypeDisque() const;
    bool LeDisqueEstPret(QString* APtrMessage) const;

    // AEstUnLecteur False: the drive part of the path is taken first. A
    // path without a drive part is tested as the folder it names.
    static EDiskStatus GetStatutDisque(const QString& AStrLecteur, QString* APtrMessage, bool AEstUnLecteur);
    static int32_t GetTypeDisque(const QString& AStrLecteur, bool AEstUnLecteur);
    static bool LeDisqueEstPret(const QString& AStrLecteur, QString* APtrMessage, bool AEstUnLecteur);

    // "X:", "\\server\share", or empty.
    static QString PartieLecteur(const QString& APath);
    static QString MessageStatut(EDiskStatus AStatut);

private:
    QString FStrLecteur;
};

} // namespace sorv
