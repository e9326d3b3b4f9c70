#include "app/phase/FailureDetails.h"

#include "engine/BrandCopy.h"
#include "platform/HostLayout.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// A home folder ends at a slash, white space or the end of the text, so
// "/home/anna" never eats into "/home/annabel".
QString shortenFolder(QString text, const QString& folder)
{
    if (folder.isEmpty() || folder == QLatin1String("/"))
        return text;
    const QRegularExpression exact(QRegularExpression::escape(folder) + QStringLiteral(R"((?=/|\s|$))"),
                                   QRegularExpression::UseUnicodePropertiesOption);
    return text.replace(exact, QStringLiteral("~"));
}

QString shortenHomes(QString text)
{
    // A Mac home, with or without the data-volume prefix, but not the shared
    // folder beside the homes.
    static const QRegularExpression macHome(
        QStringLiteral(R"((?:/System/Volumes/Data)?/Users/(?!Shared(?:/|$))[^/\s]+)"),
        QRegularExpression::UseUnicodePropertiesOption);
    text.replace(macHome, QStringLiteral("~"));

    // This host's homes live elsewhere ("/home/<name>"); the current user's
    // own home may lie outside that folder altogether.
    const QString users = HostLayout::current()->usersFolder;
    if (!users.isEmpty() && users != QLatin1String("/Users") && users != QLatin1String("/")) {
        const QRegularExpression hostHome(QRegularExpression::escape(users) + QStringLiteral(R"(/[^/\s]+)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
        text.replace(hostHome, QStringLiteral("~"));
    }
    return shortenFolder(text, QDir::cleanPath(QDir::homePath()));
}

} // namespace

std::optional<FailureDetails> FailureDetails::customer(const QString& raw)
{
    const QString kept = BrandCopy::customerTranscript(raw, BrandCopy::logHiddenLine);
    const QString shortened = shortenHomes(kept).trimmed();
    if (shortened.isEmpty())
        return std::nullopt;
    return FailureDetails{shortened};
}
