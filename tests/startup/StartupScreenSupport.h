/*
 * Wires a StartupStore to lambdas over the public fields below. A test fills in the agents and
 * answers, lets the store work, then looks at the commands and questions it collected. The lambdas
 * read the fields when called, so later changes count at the next read, and they hold a pointer to
 * this object, which must therefore not be moved or copied.
 */
#pragma once

#include "startup/StartupStore.h"
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QStringList>

#include <optional>

// A store over agent files the test lists, every reader answered here and
// everything inline: the screen's tests read its rows without a machine.
class ScreenStoreHome {
public:
    struct Agent {
        QString path;
        QString label;
        std::optional<QString> program;
    };

    // The store's home comes from m_dir, so the folder has to be built first.
    ScreenStoreHome() : m_dir(TestEnvironment::s("/tmp/startup-screen-XXXXXX")), store(home(), 501)
    {
        StartupStore::Dependencies& deps = store.dependencies();
        deps.files = [this] {
            QList<StartupStore::AgentFile> files;
            for (const Agent& agent : agents)
                files.append({agent.path, plist(agent.label, agent.program)});
            return files;
        };
        deps.apps = [] { return QList<StartupItems::App>(); };
        deps.team = [](const QString&) { return std::optional<QString>(); };
        deps.enrolled = [this] { return managed; };
        deps.extensionList = [] { return QString(); };
        deps.requiresApproval = [](const QString&) { return false; };
        deps.cronText = [] { return QString(); };
        deps.loginList = [this] { return loginAnswer; };
        deps.runner = [this](const QStringList& arguments) {
            runs.append(arguments.join(QLatin1Char(' ')));
            return StartupStore::CommandResult{};
        };
        // The answer is given before this call returns, so a test sets proceed beforehand.
        deps.confirm = [this](const QString& title, const QString&, const QString&, bool,
                              std::function<void(bool)> answer) {
            asked.append(title);
            answer(proceed);
        };
        deps.ownerRunning = [](const QString&, const QString&) { return false; };
        deps.requestQuit = [](const QString&, const QString&) {};
        deps.historian = [](const StartupItems::Change&) {};
        deps.logURL = home() + TestEnvironment::s("/startup-changes.json");
        // The callback is dropped, so no delayed refresh runs behind a test's back.
        deps.scheduleLoadRefresh = [](int, std::function<void()>) {};
        deps.runsInline = [] { return true; };
    }

    QString home() const { return QDir(m_dir.path()).canonicalPath(); }
    QString userAgent(const QString& name) const { return home() + QStringLiteral("/Library/LaunchAgents/") + name; }

    static QByteArray plist(const QString& label, const std::optional<QString>& program)
    {
        // Escaping keeps the XML valid when a label holds an ampersand or an angle bracket.
        QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key>"
                          "<string>" + label.toHtmlEscaped().toUtf8() + "</string>";
        // An agent without a program gets no Program key at all, rather than an empty one.
        if (program)
            body += "<key>Program</key><string>" + program->toHtmlEscaped().toUtf8() + "</string>";
        return body + "</dict></plist>\n";
    }

    QList<Agent> agents;
    bool managed = false;
    bool proceed = true;
    StartupStore::LoginList loginAnswer{QList<StartupItems::LoginItem>()};
    QStringList runs;
    QStringList asked;

private:
    // Members are built in the order they are declared, so this must stay above the store.
    TestEnvironment::ThrowawayFolder m_dir;

public:
    StartupStore store;
};
