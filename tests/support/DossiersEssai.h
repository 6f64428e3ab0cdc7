#pragma once
// The environment variables that place a program's folders: its data,
// settings and cache, its home, its temporary files, and the all-users
// data folder (the first of XDG_DATA_DIRS). Tests and benchmarks point each
// at a folder of their own, so nothing they start writes elsewhere.

#include <QDir>
#include <QProcessEnvironment>
#include <QString>

namespace sorv::essai {

inline constexpr const char* VariablesDossiers[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                                    "XDG_DATA_DIRS", "HOME",            "TMPDIR"};

// Each folder variable of AEnv pointed at a folder of that name under
// ADossier, made here.
inline void PlacerDossiers(QProcessEnvironment& AEnv, const QString& ADossier)
{
    for (const char* v : VariablesDossiers) {
        const QString d = QDir(ADossier).filePath(QString::fromLatin1(v));
        QDir().mkpath(d);
        AEnv.insert(QString::fromLatin1(v), d);
    }
}

// The environment of a relay process started by a test or a benchmark: its
// folders, registries and system log under ADossier, and no service
// manager around it.
inline QProcessEnvironment EnvironnementRelais(const QString& ADossier)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    PlacerDossiers(env, ADossier);
    const QDir d(ADossier);
    env.insert(QStringLiteral("SORV_SYSLOG_SOCKET"), d.filePath(QStringLiteral("pas-de-syslog")));
    env.insert(QStringLiteral("SORV_REGISTRE_UTILISATEUR"), d.filePath(QStringLiteral("registre-utilisateur")));
    env.insert(QStringLiteral("SORV_REGISTRE_MACHINE"), d.filePath(QStringLiteral("registre-machine")));
    for (const char* v : {"NOTIFY_SOCKET", "INVOCATION_ID", "CREDENTIALS_DIRECTORY"})
        env.remove(QString::fromLatin1(v));
    return env;
}

} // namespace sorv::essai
