#include "engine/BrandCopy.h"

#include <QRegularExpression>
#include <QStringList>

#include <unistd.h>

namespace BrandCopy {

namespace {

const QRegularExpression& compiledPattern()
{
    // UseUnicodeProperties makes \b treat letters, digits, combining marks and
    // connector punctuation of every script as word characters.
    static const QRegularExpression pattern(enginePattern(),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

} // namespace

const QString& enginePattern()
{
    static const QString pattern = QStringLiteral(R"(\b(zive|mo)\b|kq57)");
    return pattern;
}

bool mentionsEngine(const QString& text)
{
    return compiledPattern().match(text).hasMatch();
}

QString customerTranscript(const QString& transcript, const std::function<void(const QString&)>& log)
{
    const QStringList lines = transcript.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    QStringList kept;
    kept.reserve(lines.size());
    for (const QString& line : lines) {
        if (mentionsEngine(line)) {
            if (log)
                log(line);
            else
                logHiddenLine(line);
            continue;
        }
        kept.append(line);
    }
    return kept.join(QLatin1Char('\n'));
}

void logHiddenLine(const QString& line)
{
    const QByteArray record = QStringLiteral("Larkspan hid an engine line: ").toUtf8() + line.toUtf8() + '\n';
    // One write call per record so concurrent records do not interleave; a
    // failed write is dropped on purpose.
    const ssize_t ignored = ::write(STDERR_FILENO, record.constData(), size_t(record.size()));
    (void)ignored;
}

} // namespace BrandCopy
