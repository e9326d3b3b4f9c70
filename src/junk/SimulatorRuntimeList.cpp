/*
 * Turns the JSON answer of the simulator tool into junk candidates, into the set of identifiers
 * open to deletion, and into the argument list that deletes one runtime. Candidates and set both
 * come from images(), so a runtime is offered under the same conditions that later permit its
 * deletion. Each row passes the deletable flag, the unavailable test and the identifier check
 * before its display fields are filled in. No state is kept between calls, so the answers are only
 * as fresh as the JSON passed in.
 */
#include "junk/SimulatorRuntimeList.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace SimulatorRuntimeList {

namespace {

std::optional<QString> stringField(const QJsonObject& row, const QString& key)
{
    const QJsonValue value = row.value(key);
    // A missing key and a value of another type both give nothing, which lets callers chain
    // fallbacks with value_or. Without the check, toString would turn a number into an empty
    // string and end the chain early.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<double> numberField(const QJsonObject& row, const QString& key)
{
    const QJsonValue value = row.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

// Expects text that is already trimmed: " -x" with its leading space would pass the test for "-".
// Both the reading of rows and the building of delete arguments go through this check.
bool isRefusedIdentifier(const QString& trimmed)
{
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('-'))
           || trimmed.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0
           // The tool receives its arguments as C strings: a zero character
           // would cut the identifier short and name another runtime.
           || trimmed.contains(QChar(u'\0'));
}

std::optional<QString> nonEmptyTrimmed(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

QString sectionName()
{
    return QStringLiteral("Unavailable Simulator Runtimes");
}

bool isDeletableFlag(const QJsonObject& row)
{
    // JSON numbers and Booleans are distinct types here: 1 and 0 are numbers.
    const QJsonValue value = row.value(QLatin1String("deletable"));
    if (value.isBool())
        return value.toBool();
    // Any number but zero counts as true, so 1 and 2 pass and 0 does not. The text "true" is
    // neither type and ends as false.
    if (value.isDouble())
        return value.toDouble() != 0;
    return false;
}

bool isUnavailable(const QJsonObject& row)
{
    // A substate decides on its own: a row with state "Ready" and a non-blank substate is still
    // unavailable. A blank one is ignored and the state is looked at.
    if (nonEmptyTrimmed(stringField(row, QStringLiteral("unusableSubstate"))))
        return true;
    const std::optional<QString> state = stringField(row, QStringLiteral("state"));
    if (!state)
        return false;
    const QString lower = state->toLower();
    return lower == QLatin1String("unusable") || lower == QLatin1String("unavailable")
           || lower == QLatin1String("error");
}

std::optional<QString> deleteIdentifier(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    const QString trimmed = value->trimmed();
    if (isRefusedIdentifier(trimmed))
        return std::nullopt;
    return trimmed;
}

std::optional<QString> imageIdentifier(const QString& key, const QJsonObject& row)
{
    const std::optional<QString> fromKey = deleteIdentifier(key);
    const std::optional<QString> fromRow = deleteIdentifier(stringField(row, QStringLiteral("identifier")));
    // With key "A1" and identifier "B2" it is unclear which runtime the row means, so neither is
    // used. With key "all" and identifier "A1" only the second is accepted, and "A1" is returned.
    if (fromKey && fromRow)
        return *fromKey == *fromRow ? fromKey : std::nullopt;
    return fromKey ? fromKey : fromRow;
}

QList<Image> images(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Text that fails to parse gives a null document, which is not an object either, so this one
    // test covers both cases.
    if (!document.isObject())
        return {};
    const QJsonObject rows = document.object();
    QList<Image> result;
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
        if (!it.value().isObject())
            continue;
        const QJsonObject row = it.value().toObject();
        if (!isDeletableFlag(row) || !isUnavailable(row))
            continue;
        const std::optional<QString> identifier = imageIdentifier(it.key(), row);
        if (!identifier)
            continue;

        Image image;
        image.uuid = *identifier;
        // The first non-blank of name, runtimeIdentifier and the identifier itself, so the name is
        // never empty.
        image.name = nonEmptyTrimmed(stringField(row, QStringLiteral("name")))
                         .value_or(nonEmptyTrimmed(stringField(row, QStringLiteral("runtimeIdentifier")))
                                       .value_or(*identifier));
        image.path = stringField(row, QStringLiteral("runtimeBundlePath"))
                         .value_or(stringField(row, QStringLiteral("path"))
                                       .value_or(QStringLiteral("runtime:") + *identifier));
        // A sizeBytes that is a number is taken even when it is 0; size is read only when
        // sizeBytes is missing or not a number.
        image.bytes = numberField(row, QStringLiteral("sizeBytes"))
                          .value_or(numberField(row, QStringLiteral("size")).value_or(0));
        image.unavailable = true;
        result.append(image);
    }
    return result;
}

QList<SystemJunkCandidate> unavailableCandidates(const QByteArray& json)
{
    QList<SystemJunkCandidate> candidates;
    for (const Image& image : images(json)) {
        SystemJunkCandidate candidate;
        candidate.path = image.path;
        candidate.bytes = image.bytes;
        // Zero is also what images() fills in when the row carries no size, so it is reported as
        // unknown.
        candidate.sizeKnown = image.bytes > 0;
        candidate.count = 1;
        candidate.sectionName = sectionName();
        candidate.source = SystemJunkSource::simulator;
        candidate.simulatorIdentifier = image.uuid;
        candidate.name = image.name;
        candidate.countsInTotal = true;
        candidates.append(candidate);
    }
    return candidates;
}

QSet<QString> deletableIdentifiers(const QByteArray& json)
{
    QSet<QString> identifiers;
    for (const Image& image : images(json))
        identifiers.insert(image.uuid);
    return identifiers;
}

std::optional<QStringList> deletionArguments(const QString& identifier, const QSet<QString>& listed)
{
    const QString trimmed = identifier.trimmed();
    // The refusal is repeated here because the set comes from the caller. The comparison is exact
    // after trimming: " A1 " passes when "A1" is listed, "a1" does not.
    if (isRefusedIdentifier(trimmed) || !listed.contains(trimmed))
        return std::nullopt;
    return QStringList{QStringLiteral("simctl"), QStringLiteral("runtime"), QStringLiteral("delete"), trimmed};
}

} // namespace SimulatorRuntimeList
