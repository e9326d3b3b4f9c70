#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string_view>

#include <sys/stat.h>

namespace TestEnvironment {

namespace {
QString& homeStorage()
{
    static QString path;
    return path;
}
} // namespace

namespace {
constexpr char kScratchVariable[] = "LARKSPAN_TEST_SCRATCH";

bool isDeathTestChild(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with("--gtest_internal_run_death_test"))
            return true;
    }
    return false;
}
} // namespace

void setUpProcess(int argc, char** argv); // called by the test main
void setUpProcess(int argc, char** argv)
{
    // A death test's child dies on purpose, so nothing it made in the
    // temporary folder would ever be removed: it makes everything inside a
    // folder of its parent's, which the parent removes as it ends.
    const QByteArray parentScratch = qgetenv(kScratchVariable);
    if (isDeathTestChild(argc, argv) && !parentScratch.isEmpty())
        qputenv("TMPDIR", parentScratch);
    static QTemporaryDir scratchDir(QDir::tempPath() + QStringLiteral("/larkspan-test-scratch-XXXXXX"));
    qputenv(kScratchVariable, QFile::encodeName(scratchDir.path()));
    static QTemporaryDir homeDir(QDir::tempPath() + QStringLiteral("/larkspan-test-home-XXXXXX"));
    homeStorage() = QDir(homeDir.path()).canonicalPath();
    qputenv("HOME", homeStorage().toUtf8());
    qputenv("XDG_DATA_HOME", (homeStorage() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (homeStorage() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (homeStorage() + QStringLiteral("/.cache")).toUtf8());
    qputenv("LARKSPAN_UNIT_TESTS", "1");
    qunsetenv("LARKSPAN_FIXTURE_HOME");
    qunsetenv("VESK_FIXTURE_HOME");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    // The same controls look on every machine, for the screens under test.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    qputenv("LC_ALL", "C.UTF-8");
}

QString home() { return homeStorage(); }

int scaledTimeout(int milliseconds)
{
    bool ok = false;
    const double scale = qEnvironmentVariable("LARKSPAN_TEST_TIMEOUT_SCALE").toDouble(&ok);
    if (!ok || !(scale > 0))
        return milliseconds;
    return int(std::min(double(milliseconds) * scale, double(std::numeric_limits<int>::max())));
}

QString sourceDir() { return QStringLiteral(LARKSPAN_SOURCE_DIR); }

QString binaryDir() { return QStringLiteral(LARKSPAN_BINARY_DIR); }

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value) : m_name(name)
{
    m_hadPrevious = qEnvironmentVariableIsSet(name);
    m_previous = qgetenv(name);
    qputenv(name, value);
}

ScopedEnv::ScopedEnv(const char* name, std::nullptr_t) : m_name(name)
{
    m_hadPrevious = qEnvironmentVariableIsSet(name);
    m_previous = qgetenv(name);
    qunsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (m_hadPrevious)
        qputenv(m_name.constData(), m_previous);
    else
        qunsetenv(m_name.constData());
}

bool writeFile(const QString& path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(QByteArray(bytes, 'x')) == bytes;
    EXPECT_TRUE(written) << path.toStdString();
    return written;
}

qint64 allocatedOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return qint64(st.st_blocks) * 512;
}

void touch(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!QFileInfo::exists(path) && file.open(QIODevice::WriteOnly))
        file.write(content);
}

std::optional<FileIdentity> identityOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

} // namespace TestEnvironment
