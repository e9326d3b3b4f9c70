/*
 * Stateless clock, path and file-presence helpers.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLatin1Char>
#include <QString>

#include <sys/stat.h>

// Small helpers the Big & Forgotten store's sources share.
namespace BigForgottenStoreSupport {

inline double nowSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

inline QString lastComponent(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

inline bool exists(const QByteArray& path)
{
    // lstat looks at a link itself, so a dangling symbolic link still exists here. Any failure, a
    // refused lookup included, reads as absent.
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0;
}

} // namespace BigForgottenStoreSupport
