#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A small regular file for the metadata probes to look at.
inline QString makeProbeFile(const QTemporaryDir& dir, const QString& name,
                             const QByteArray& contents = "contents")
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    file.write(contents);
    return path;
}
