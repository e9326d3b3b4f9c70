/*
 * Builds launchd property lists as bytes, writes small files with their folders, and sets a file's
 * modification time. A test writes a file first and stamps it afterwards, since the stamp needs an
 * existing file and writing again would renew its time.
 */
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>

#include <sys/time.h>

// GoogleTest finds this through the argument's type, so it has to stay in QString's own namespace,
// the global one.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// The agent files and stamps the store's tests write.
namespace StartupStoreFiles {

// Values go in unescaped, so pass text without XML markup characters. An empty argument leaves its
// key out altogether.
inline QByteArray agentPlist(const QString& label, const std::optional<QString>& program = std::nullopt,
                      const QStringList& bundles = {}, const QStringList& arguments = {})
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key><string>"
                      + label.toUtf8() + "</string>";
    if (program)
        body += "<key>Program</key><string>" + program->toUtf8() + "</string>";
    if (!bundles.isEmpty()) {
        body += "<key>AssociatedBundleIdentifiers</key><array>";
        for (const QString& bundle : bundles)
            body += "<string>" + bundle.toUtf8() + "</string>";
        body += "</array>";
    }
    if (!arguments.isEmpty()) {
        body += "<key>ProgramArguments</key><array>";
        for (const QString& argument : arguments)
            body += "<string>" + argument.toUtf8() + "</string>";
        body += "</array>";
    }
    return body + "</dict></plist>\n";
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

inline void setModified(const QString& path, time_t seconds)
{
    // Access time, then modification time, in whole seconds.
    const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

} // namespace StartupStoreFiles
