#pragma once

#include "engine/CommandResult.h"
#include "engine/LenientJson.h"
#include "engine/ZiveCLIError.h"
#include "platform/Expected.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

// The only channel to the cleanup engine: finds its executable, lets only
// read-only and dry-run commands through, runs it as a child process with a
// fixed environment and a time limit, and cleans what it printed.
//
// Every function blocks its caller until the answer is known: run, runJSON
// and version on a worker thread (QtConcurrent); locate and isInstalled may
// wait up to the login-shell limit when nothing is cached.
class ZiveCLI {
public:
    using TestHandler = std::function<Expected<CommandResult, ZiveCLIError>(
        const QStringList& arguments, const std::optional<QString>& standardInput)>;
    // Receives each raw chunk of standard output as it arrives (escape
    // sequences still in it), on the running thread.
    using OutputHandler = std::function<void(const QString&)>;

    struct Setup {
        QStringList wellKnownPaths = ZiveCLI::wellKnownPaths();
        std::chrono::milliseconds shellLookupLimit{5000};
        // After the terminate request of a timed-out run, the wait before
        // the engine's process group is killed.
        std::chrono::milliseconds killGrace{2000};
    };

    static ZiveCLI& shared();
    ZiveCLI() : ZiveCLI(Setup{}) {}
    explicit ZiveCLI(Setup setup);
    ZiveCLI(const ZiveCLI&) = delete;
    ZiveCLI& operator=(const ZiveCLI&) = delete;

    // The fixed install locations, "~" expanded against the home folder
    // when first asked for.
    static const QStringList& wellKnownPaths();

    // --- Location ---
    bool isInstalled();
    // The engine executable: the cached answer, else the override when
    // executable, else the first executable well-known path, else the login
    // shell's answer. A hit is cached until reset or a new override.
    std::optional<QString> locate();
    std::optional<QString> overridePath() const;
    void setOverridePath(const std::optional<QString>& path); // also clears the cache
    void resetCachedExecutable();

    // Replaces the process for every run (tests); empty restores it.
    void setTestHandler(TestHandler handler);

    // --- Running ---
    Expected<CommandResult, ZiveCLIError> run(const QStringList& arguments,
                                              const std::optional<QString>& standardInput,
                                              std::chrono::milliseconds timeout,
                                              const OutputHandler& onOutput = {});

    // The first balanced JSON object or array in the text, as UTF-8.
    static std::optional<QByteArray> jsonSlice(const QString& text);

    // Runs a command that must exit with 0 and print one JSON object, and
    // decodes it with Record::fromJson(const LenientJson&).
    template <typename Record>
    Expected<Record, ZiveCLIError> runJSON(const QStringList& arguments, std::chrono::milliseconds timeout)
    {
        auto slice = runForJSON(arguments, timeout);
        if (!slice)
            return unexpected(slice.error());
        auto record = LenientJson::decode<Record>(*slice);
        if (!record)
            return unexpected(ZiveCLIError::decodingFailed(arguments));
        return std::move(record).value();
    }

    // The engine's version number, or nothing on any failure.
    std::optional<QString> version();

    // --- Rules, exposed for their tests ---
    // The refusal message of the argument guard, or nothing when it passes.
    static std::optional<QString> guardRefusal(const QStringList& arguments);
    // Refuses a value that would be read as an option (begins with "-").
    static std::optional<QString> optionLikeValueRefusal(const QStringList& arguments);
    // The environment of a run ("NAME=value"), built from `base` in the same
    // form; `exists` tells which folders are on disk.
    static QStringList processEnvironment(const QStringList& base,
                                          const std::function<bool(const QString&)>& exists);
    static QStringList processEnvironment();

private:
    // Runs, requires status 0 and cuts the JSON out of standard output.
    Expected<QByteArray, ZiveCLIError> runForJSON(const QStringList& arguments,
                                                  std::chrono::milliseconds timeout);
    std::optional<QString> shellLookup() const;

    const Setup m_setup;
    mutable std::mutex m_lock; // guards the three fields below; held for a whole locate()
    std::optional<QString> m_override;
    std::optional<QString> m_cachedExecutable;
    TestHandler m_testHandler;
};
