#pragma once
// Whole files read and written by the tests, their folder made first.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace sorv::essai {

// Empty when the file cannot be read.
inline QByteArray LireFichier(const QString& AChemin)
{
    QFile f(AChemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool EcrireFichier(const QString& AChemin, const QByteArray& AContenu)
{
    QDir().mkpath(QFileInfo(AChemin).absolutePath());
    QFile f(AChemin);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(AContenu) == AContenu.size();
}

} // namespace sorv::essai
