#include "support/TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>

namespace TestEnvironment {

namespace {
QString& homeStorage()
{
    static QString path;
    return path;
}
} // namespace

void setUpProcess(); // called by the test main
void setUpProcess()
{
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

} // namespace TestEnvironment
