#pragma once

#include "junk/rules/RunningAppSnapshot.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// The switchboard every system-facing call consults before it touches the
// real system. It answers four questions:
//
//  1. Is there a fixture home (a substitute home folder named at launch)?
//     Its presence is "fixture mode".
//  2. Which folder is the home for the program's purposes (homeURL())?
//     Every feature builds its paths under it.
//  3. Does the process run under unit tests (isRunningUnitTests())?
//     Independent of fixture mode; both can be on.
//  4. In fixture mode, what are the simulated answers of the system (the
//     "doubles"), and where do commands go that are recorded, not run?
//
// How to use it from a system-facing operation:
//  - Fixture mode: take a copy of the doubles with currentDoubles(); act on
//    the copy (never hold lock() while running a tool or writing a file).
//    Commands that would change the system are recorded with
//    recordUserCommand()/recordAdminCommand()/... instead of being run.
//  - Unit-test mode without doubles: run nothing, change nothing; answer with
//    an empty or refused result.
//  - Deletions: when confinesDeletes() is true, nothing outside fixtureHome()
//    may be removed; under unit tests Trash emptying reads and deletes only
//    inside unitTestFixturesFolder().
//
// Fixture mode is switched on by adopt() at start (the launch argument
// "--fixture-home <path>", else LARKSPAN_FIXTURE_HOME, else
// VESK_FIXTURE_HOME), or on first use when the process's own arguments or
// environment name one. Once on, it stays on for the life of the process
// (tests use resetForTesting()).
//
// Paths are plain absolute path texts, cleaned (no "." or ".." segments, no
// repeated or trailing slashes).
//
// Thread safety: every function may be called from any thread. lock() guards
// the fixture home, the doubles, the Trash failure set and the moved-to-Trash
// flag; it is not recursive: only prepareDoublesLocked() and the *Locked
// accessors are called with it held, every other function takes it itself.
class LarkspanRuntime {
public:
    using Environment = QHash<QString, QString>;

    // The simulated answers of the system and the recorders of fixture mode.
    struct Doubles {
        RunningAppSnapshot runningApps;   // the simulated running applications
        bool fullDiskAccess = true;
        // A scripted list of canary open results: nullopt opened, 1 (EPERM) denied.
        std::optional<QList<std::optional<std::int32_t>>> fullDiskAccessOpens;
        // A simulated opener of canary paths: nullopt when the path opened,
        // else the error number.
        std::function<std::optional<std::int32_t>(const QString& path)> fullDiskAccessOpen;
        bool downloadsAccess = true;
        // Whether the simulated desktop runs a notification service (the
        // deliveries land in the fixture home's record).
        bool notificationService = true;
        bool adminGranted = false;
        std::optional<QByteArray> simulatorListJSON;
        // The live-status sample the fixture shows (the cleanup engine's
        // status answer), else the fixed sample of fixture mode.
        std::optional<QByteArray> statusJSON;
        QSet<QString> simulatorDeletes;      // runtime identifiers whose deletion succeeds
        QStringList removedSimulators;       // every recorded deletion, in order
        int adminPromptCount = 0;            // administrator-session requests answered here
        QList<QStringList> adminCommands;    // every recorded administrator command
        QList<QStringList> userCommands;     // every recorded command, in order
        int sudoKCount = 0;                  // recorded drops of administrator credentials
        bool quitRefusesGraceful = false;
        QSet<QString> gracefulQuitRefusedIDs;
        bool quitRefusesForce = false;
    };

    // ---- Fixture home and modes -------------------------------------------

    // Pure: the fixture home named by launch arguments (program name included
    // or not) and an environment. "--fixture-home" followed by a usable path
    // wins (only its first occurrence counts; a missing or empty value, or one
    // beginning with "-", is ignored); then LARKSPAN_FIXTURE_HOME, then
    // VESK_FIXTURE_HOME (non-empty values only). The result is absolute and
    // cleaned; a relative path is taken from the current folder.
    static std::optional<QString> fixtureHome(const QStringList& arguments,
                                              const Environment& environment);

    // The adopted fixture home, else the one the process's own arguments and
    // environment name (without storing it).
    static std::optional<QString> fixtureHome();

    // Called once at start with the launch arguments and environment. With a
    // fixture home: stores it, creates the doubles from the environment (once
    // per process) and binds the System Junk history and skip-list homes to
    // homeURL(). Without one nothing changes. It always routes the running
    // application probe's simulated answers through this switchboard.
    static void adopt(const QStringList& arguments, const Environment& environment);

    // Binds the homes of the System Junk history file and of the engine's
    // skip list to homeURL() (called by adopt() in fixture mode).
    static void bindHistoryHome();
    // Routes the running application probe's simulated answers (the doubles'
    // runningApps in fixture mode) and the engine installer's gate through
    // this switchboard; idempotent.
    static void installProbeSources();

    // The fixture home, else the current user's home folder, cleaned.
    static QString homeURL();

    // True exactly in fixture mode: deletions stay inside the fixture home.
    static bool confinesDeletes();

    // LARKSPAN_UNIT_TESTS or VESK_UNIT_TESTS equal to "1" (exactly), or
    // XCTestConfigurationFilePath present with any value. Read at every call.
    static bool isRunningUnitTests();
    static bool isRunningUnitTests(const Environment& environment);

    // The only folder Trash emptying reads and deletes in under unit tests.
    static QString unitTestFixturesFolder();
    // True when the path is that folder or inside it, also written under
    // "/private/tmp".
    static bool isInsideUnitTestFixtures(const QString& path);

    // ---- Doubles ------------------------------------------------------------

    static QMutex& lock();

    // With lock() held: adopts a fixture home named by the process's own
    // arguments or environment when none is adopted yet, creates the doubles
    // when a fixture home is known; true when doubles are active afterwards.
    static bool prepareDoublesLocked();

    // With lock() held, after prepareDoublesLocked() returned true.
    static Doubles& activeDoublesLocked();

    // The usual read: a copy of the doubles when active (fixture mode), taken
    // under the lock. Act on the copy with the lock released.
    static std::optional<Doubles> currentDoubles();

    // The variables naming the simulated simulator runtime list, in order.
    static QStringList simulatorListEnvironmentKeys();
    // The variables naming the simulated live-status sample, in order.
    static QStringList statusSampleEnvironmentKeys();

    // Fills doubles from an environment (each key also under "VESK_").
    static void apply(const Environment& environment, Doubles& doubles);

    // ---- Recorders (each does nothing and answers false without doubles) ---

    static void recordUserCommand(const QStringList& arguments);
    // Records an administrator command (executable first); returns the
    // simulated grant.
    static bool recordAdminCommand(const QStringList& command);
    // Records one drop of the administrator credentials ("/usr/bin/sudo" "-k").
    static void recordSudoK();
    // Records a simulator runtime deletion; true when it is set to succeed.
    static bool recordSimulatorDelete(const QString& identifier);
    // Applies one quit request to the simulated running applications.
    static bool recordAppQuit(const QString& bundleID, const QString& path, bool force);

    // Writes every command recorded so far to doubledCommandsPath() (whole
    // file, atomically). Without a fixture home nothing is written; failures
    // are ignored.
    static void persistDoubledCommands();

    // <fixture home>/Library/Application Support/Larkspan/doubled-commands.json
    static QString doubledCommandsPath(const QString& fixtureHome);

    // The recorded-commands file's bytes: a compact JSON array of arrays of
    // strings, with "/" written as "\/".
    static QByteArray encodeCommands(const QList<QStringList>& commands);

    // ---- Trash facts ----------------------------------------------------------

    // Set after every successful move to the Trash; never cleared.
    static bool movedToTrash();
    static void markMovedToTrash();
    // Paths whose move to the Trash must fail (set only by tests).
    static QSet<QString> trashFailures();
    static void setTrashFailures(const QSet<QString>& paths);

    // ---- Tests only ---------------------------------------------------------

    // Forgets the fixture home, the doubles and the Trash facts, and gives the
    // System Junk homes and the running application probe back their defaults.
    static void resetForTesting();
    // Changes the active doubles in place (does nothing without them).
    static void changeDoublesForTesting(const std::function<void(Doubles&)>& change);

    // The process's own arguments and environment.
    static QStringList processArguments();
    static Environment processEnvironment();
};
