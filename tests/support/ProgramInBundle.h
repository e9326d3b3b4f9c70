#pragma once

#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

// A program copied into an application folder and started from there, so
// the process table names it by a path inside the bundle.
class ProgramInBundle {
public:
    ProgramInBundle(const QString& bundle, const QString& original, const QStringList& arguments)
        : m_bundle(bundle)
    {
        const QString name = QFileInfo(bundle).completeBaseName();
        m_executable = bundle + QStringLiteral("/Contents/MacOS/") + name;
        QDir().mkpath(QFileInfo(m_executable).absolutePath());
        QFile::copy(original, m_executable);
        QFile(m_executable).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QList<QByteArray> storage{QFile::encodeName(m_executable)};
        for (const QString& argument : arguments)
            storage.append(argument.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& item : storage)
            argv.push_back(item.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            m_pid = 0;
    }
    ~ProgramInBundle()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t pid() const { return m_pid; }
    const QString& bundle() const { return m_bundle; }
    const QString& executable() const { return m_executable; }

    // Reaps the process when it has ended; true while it runs.
    bool alive()
    {
        if (m_pid <= 0)
            return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            return false;
        }
        return true;
    }

    // Until the process table shows the copied program (after exec).
    bool waitUntilListed()
    {
        return TestEnvironment::pollUntil(
            [&] { return QFileInfo(QStringLiteral("/proc/%1/exe").arg(m_pid)).symLinkTarget() == m_executable; });
    }

private:
    QString m_bundle;
    QString m_executable;
    pid_t m_pid = 0;
};

