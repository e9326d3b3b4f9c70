/*
 * Turns an application name and bundle identifier into one run of the privacy reset tool and an
 * Outcome the user can read. reset() trims the identifier, answers at once when it is empty or
 * refused, and otherwise calls the given runner, so nothing is launched for an identifier that
 * failed a check. A zero status leads to a history entry and a success text; another status
 * becomes a failure text built from the tool's error output. The text helpers hold no state, and
 * reset() and the confirmation prompt's text share displayName(), so an application is named alike
 * in both.
 */
#include "leftovers/PrivacyReset.h"

#include "leftovers/LeftoverFiles.h"
#include "leftovers/PrivacyResetHistory.h"
#include "platform/Graphemes.h"
#include "platform/ProgramIdentity.h"
#include "platform/SystemSettings.h"
#include "system/runtime/LaunchctlRunner.h"

#include <QRegularExpression>
#include <QVariantMap>

namespace PrivacyReset {

namespace {

bool isAsciiLetterOrDigit(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

// Letters, digits and "-" of ASCII, 1 to 63 scalars, no "-" at either end.
bool isLabel(const QList<uint>& label)
{
    // The emptiness test comes first because front() and back() below need at least one element.
    // It also rejects doubled, leading and trailing dots, which reach here as empty labels.
    if (label.isEmpty() || label.size() > 63)
        return false;
    if (!isAsciiLetterOrDigit(label.front()) || label.back() == U'-')
        return false;
    for (const uint c : label) {
        if (!isAsciiLetterOrDigit(c) && c != U'-')
            return false;
    }
    return true;
}

// Splits on dots by hand and needs two or more valid labels: "com.vendor" passes with two,
// "vendor" fails with one, and "com..vendor" fails on its empty middle label.
bool isReverseDNS(const QString& identifier)
{
    const QList<uint> scalars = identifier.toUcs4();
    // Three is the shortest text that can hold two labels, as in "a.b". Lengths count code points,
    // not UTF-16 units.
    if (scalars.size() < 3 || scalars.size() > 253)
        return false;
    int labels = 0;
    QList<uint> label;
    // The loop runs one step past the end so that the last label, which no dot follows, is checked
    // and counted too. The index test must stay before at(), which would otherwise read out of
    // range.
    for (qsizetype i = 0; i <= scalars.size(); ++i) {
        if (i == scalars.size() || scalars.at(i) == U'.') {
            if (!isLabel(label))
                return false;
            ++labels;
            label.clear();
        } else {
            label.append(scalars.at(i));
        }
    }
    return labels >= 2;
}

// The prefixes end in a dot so that only whole labels match: "com.apple.mail" is caught,
// "com.applesauce.editor" is not.
bool isApple(const QString& identifier)
{
    const QString lower = identifier.toLower();
    return lower == QLatin1String("com.apple") || lower.startsWith(QLatin1String("com.apple."))
        || lower == QLatin1String("group.com.apple") || lower.startsWith(QLatin1String("group.com.apple."));
}

// Matches the program's identifier and its ".verify" variant exactly; other identifiers below the
// program's own do not match here.
bool isOwnBundle(const QString& identifier)
{
    const QString own = ProgramIdentity::bundleIdentifier();
    return identifier.compare(own, Qt::CaseInsensitive) == 0
        || identifier.compare(own + QStringLiteral(".verify"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString Outcome::userText() const
{
    if (const auto* done = std::get_if<Succeeded>(&value))
        return done->report.message;
    if (const auto* failed = std::get_if<Failed>(&value))
        return failed->report.message;
    if (std::holds_alternative<Unavailable>(value))
        return QStringLiteral("This application has no bundle identifier to reset.");
    // The three other alternatives have returned by now, so the value must be Refused; std::get
    // would throw for anything else. A new alternative needs its own test above.
    switch (std::get<Refused>(value).refusal) {
    case Refusal::apple:
        return QStringLiteral("Larkspan does not reset privacy permissions for Apple apps.");
    case Refusal::larkSpan:
        return QStringLiteral("Larkspan does not reset its own privacy permissions.");
    case Refusal::notReverseDNS:
        break;
    }
    return QStringLiteral("Larkspan does not reset privacy permissions for this bundle identifier.");
}

Runner systemRunner()
{
    return [](const QString& executable, const QStringList& arguments, double timeoutSeconds) {
        const LaunchctlRunner::Result result = LaunchctlRunner::run(executable, arguments, timeoutSeconds);
        return ToolAnswer{result.status, result.error};
    };
}

QString toolPath()
{
    return QStringLiteral("/usr/bin/tccutil");
}

std::optional<QString> bundleIdentifier(const QString& appPath)
{
    const std::optional<QVariantMap> plist =
        LeftoverFiles::readDictionary(appPath + QStringLiteral("/Contents/Info.plist"));
    if (!plist)
        return std::nullopt;
    const QVariant value = plist->value(QStringLiteral("CFBundleIdentifier"));
    // Checked by type because toString() would also turn a number or a boolean into text and pass
    // it off as an identifier.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString identifier = value.toString().trimmed();
    if (identifier.isEmpty())
        return std::nullopt;
    return identifier;
}

// The shape is tested before the owner, so a malformed name that starts with "com.apple." is
// reported as notReverseDNS. None does not mean the identifier can be reset, since an empty one
// gives none as well: callers must test for emptiness themselves, as reset() does.
std::optional<Refusal> refusal(const QString& bundleIdentifier)
{
    const QString identifier = bundleIdentifier.trimmed();
    if (identifier.isEmpty())
        return std::nullopt;
    if (!isReverseDNS(identifier))
        return Refusal::notReverseDNS;
    if (isApple(identifier))
        return Refusal::apple;
    if (isOwnBundle(identifier))
        return Refusal::larkSpan;
    return std::nullopt;
}

QString displayName(const QString& appName)
{
    const QString trimmed = appName.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("This application");
    // A run of breaks counts as one separator, so "My\r\nApp" becomes "My App". The text is
    // already trimmed and not empty, so at least one part remains to join.
    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}\\x{0B}\\x{0C}\\x{85}]+"));
    return trimmed.split(lineBreaks, Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

QString confirmationText(const QString& appName)
{
    return displayName(appName)
        + QStringLiteral(" will ask again for Camera, Microphone, Screen Recording and other permissions the next "
                         "time it needs them. Files are not changed.");
}

QString resetDone(const QString& appName, bool settingsOpen)
{
    if (!settingsOpen)
        return confirmationText(appName);
    return confirmationText(appName)
        + QStringLiteral(" Some permissions can only be changed in System Settings \u203A Privacy & Security");
}

QString promptTitle()
{
    return QStringLiteral("Reset privacy permissions?");
}

QString promptAction()
{
    return QStringLiteral("Reset");
}

QString stderrSummary(const QString& errorText)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}\\x{0B}\\x{0C}\\x{85}]"));
    // Skipping empty parts drops leading blank lines and the gap inside a "\r\n" pair.
    const QStringList lines = errorText.split(lineBreaks, Qt::SkipEmptyParts);
    return Graphemes::shortened(lines.isEmpty() ? QString() : lines.first().trimmed(), 160);
}

Outcome reset(const QString& appName, const QString& bundleIdentifier, const QDateTime& at,
              const QString& historyURL, const Runner& runner)
{
    const QString identifier = bundleIdentifier.trimmed();
    // Must come before refusal(), which gives none for an empty identifier and would let it
    // through to the tool.
    if (identifier.isEmpty())
        return {Outcome::Unavailable{}};
    if (const std::optional<Refusal> refused = refusal(identifier))
        return {Outcome::Refused{*refused}};

    // The runner blocks this thread until it answers. It receives the trimmed identifier, the same
    // text that was checked.
    const ToolAnswer answer =
        runner(toolPath(), {QStringLiteral("reset"), QStringLiteral("All"), identifier}, kToolTimeoutSeconds);
    if (answer.status != 0) {
        const QString summary = stderrSummary(answer.error);
        QString message = QStringLiteral("Privacy permissions for ") + displayName(appName)
            + QStringLiteral(" were not reset. Exit code ") + QString::number(answer.status);
        // With status 1 the message ends "Exit code 1." when the tool printed nothing, and "Exit
        // code 1. <summary>" when it did.
        message += summary.isEmpty() ? QStringLiteral(".") : QStringLiteral(". ") + summary;
        return {Outcome::Failed{Report{answer.status, summary, message}}};
    }
    // The reset is done whether or not it can be written down.
    (void)PrivacyResetHistory::record(appName, at, historyURL);
    return {Outcome::Succeeded{Report{0, QString(), resetDone(appName, SystemSettings::available())}}};
}

} // namespace PrivacyReset
