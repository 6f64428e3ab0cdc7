#pragma once
// A desktop folder of its own for a test's life, found the way the desktop
// finds it (the XDG user folders file under XDG_CONFIG_HOME).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sorv::essai {

struct BureauEssai {
    QTemporaryDir racine;
    QByteArray ancien = qgetenv("XDG_CONFIG_HOME");
    QString bureau;

    // ACreer false leaves the desktop folder for the code under test to make.
    explicit BureauEssai(bool ACreer = true)
    {
        bureau = racine.path() + QStringLiteral("/Bureau");
        if (ACreer)
            QDir().mkpath(bureau);
        QDir().mkpath(racine.path() + QStringLiteral("/config"));
        QFile f(racine.path() + QStringLiteral("/config/user-dirs.dirs"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("XDG_DESKTOP_DIR=\"" + bureau.toUtf8() + "\"\n");
        f.close();
        qputenv("XDG_CONFIG_HOME", (racine.path() + QStringLiteral("/config")).toUtf8());
    }
    ~BureauEssai()
    {
        if (ancien.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", ancien);
    }
    BureauEssai(const BureauEssai&) = delete;
    BureauEssai& operator=(const BureauEssai&) = delete;

    QString Lire(const QString& ANom) const
    {
        QFile f(bureau + u'/' + ANom);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

} // namespace sorv::essai
