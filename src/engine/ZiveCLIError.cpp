/*
 * Builds the failure values of an engine run and turns them into texts for the user. Each factory
 * fills only the fields that its kind uses, and description() picks the field to read by kind.
 * Launch details and standard error come from outside, so they are shown only when BrandCopy finds
 * no mention of the engine in them.
 */
#include "engine/ZiveCLIError.h"

#include "engine/BrandCopy.h"

ZiveCLIError ZiveCLIError::launchFailed(const QString& detail)
{
    return {Kind::launchFailed, detail, {}};
}

ZiveCLIError ZiveCLIError::timedOut(const QStringList& arguments)
{
    return {Kind::timedOut, arguments.join(QLatin1Char(' ')), {}};
}

ZiveCLIError ZiveCLIError::commandFailed(const CommandResult& result)
{
    return {Kind::commandFailed, {}, result};
}

ZiveCLIError ZiveCLIError::decodingFailed(const QStringList& arguments)
{
    return {Kind::decodingFailed, arguments.join(QLatin1Char(' ')), {}};
}

ZiveCLIError ZiveCLIError::notInstalled()
{
    return {Kind::notInstalled, {}, {}};
}

ZiveCLIError ZiveCLIError::refusedOnGuiThread()
{
    return {Kind::refusedOnGuiThread, {}, {}};
}

QString ZiveCLIError::description() const
{
    switch (kind) {
    case Kind::launchFailed: {
        static const QString plain = QStringLiteral("Couldn\u2019t start the cleanup engine.");
        if (detail.isEmpty())
            return plain;
        if (BrandCopy::mentionsEngine(detail)) {
            BrandCopy::logHiddenLine(detail);
            return plain;
        }
        return QStringLiteral("Couldn\u2019t start the cleanup engine: ") + detail;
    }
    case Kind::timedOut:
        return QStringLiteral("The cleanup engine took too long and was stopped.");
    case Kind::commandFailed: {
        // The argument guards' refusals arrive here too, with their message as standard error.
        // Blank output falls through to the exit code: "\n" with status 2 gives "The cleanup
        // engine exited with code 2."
        const QString message = result.standardError.trimmed();
        if (!message.isEmpty() && !BrandCopy::mentionsEngine(message))
            return message;
        return QStringLiteral("The cleanup engine exited with code %1.").arg(result.status);
    }
    case Kind::decodingFailed:
        return QStringLiteral("Couldn\u2019t read the cleanup engine\u2019s output. It may have changed its format.");
    case Kind::notInstalled:
        return QStringLiteral("The cleanup engine isn\u2019t installed.");
    case Kind::refusedOnGuiThread:
        return QStringLiteral("The cleanup engine doesn\u2019t run on the interface thread.");
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new kind lacks a text.
    return {};
}

QString ZiveCLIError::recoverySuggestion() const
{
    if (kind == Kind::notInstalled)
        return QStringLiteral("Larkspan can install the cleanup engine from the setup screen.");
    return {};
}
