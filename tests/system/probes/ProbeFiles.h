#pragma once

#include <QFile>
#include <QString>

#include <gtest/gtest.h>
#include "support/TestEnvironment.h"

// A small regular file for the metadata probes to look at.
inline QString makeProbeFile(const TestEnvironment::ThrowawayFolder& dir, const QString& name,
                             const QByteArray& contents = "contents")
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    file.write(contents);
    return path;
}
