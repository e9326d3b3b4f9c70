/*
 * Keeps the state behind a preview of one file. showItem stores the path, reload sorts it into a
 * kind through kindOf and fills in the fields that kind needs, and itemChanged is emitted before
 * anything is presented. The window and the hand-over to another application are callbacks in the
 * dependencies.
 */
#include "system/QuickLookPanel.h"

#include "design/formats/ByteFormat.h"
#include "platform/DefaultApplication.h"
#include "system/LarkspanRuntime.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace {

// Text that is cut off ends at its last whole line, marked as continuing.
QString textPreview(QFile& file, bool* readable)
{
    *readable = file.open(QIODevice::ReadOnly);
    if (!*readable)
        return {};
    // One byte past the limit is requested to tell a full file from a longer one: with a limit of
    // 10, reading 10 bytes means the file fits and reading 11 means it was cut.
    QByteArray bytes = file.read(QuickLookPanel::kTextLimit + 1);
    const bool cut = bytes.size() > QuickLookPanel::kTextLimit;
    if (cut) {
        bytes.truncate(QuickLookPanel::kTextLimit);
        const qsizetype lastBreak = bytes.lastIndexOf('\n');
        // With no line break, or one only at index 0, the cut stays at the byte limit, as cutting
        // at the break would leave nothing to show.
        if (lastBreak > 0)
            bytes.truncate(lastBreak);
    }
    QString text = QString::fromUtf8(bytes);
    if (cut)
        text += QStringLiteral("\n\u2026");
    return text;
}

} // namespace

QuickLookPanel& QuickLookPanel::shared()
{
    static QuickLookPanel* panel = new QuickLookPanel; // lives as long as the process
    return *panel;
}

void QuickLookPanel::show(const QString& path)
{
    shared().showItem(path);
}

QuickLookPanel::QuickLookPanel(QObject* parent) : QObject(parent)
{
    m_dependencies.openInDefaultApplication = [](const QString& path) { DefaultApplication::open(path); };
}

void QuickLookPanel::setDependencies(Dependencies dependencies)
{
    m_dependencies = std::move(dependencies);
}

void QuickLookPanel::showItem(const QString& path)
{
    // Without a presenter the request is dropped before any state changes, so the previous item
    // stays in place.
    if (!m_dependencies.presentPanel)
        return;
    m_item = path;
    // The fields are refilled before the signal, so a slot that reads them sees the new item.
    reload();
    Q_EMIT itemChanged();
    if (LarkspanRuntime::isRunningUnitTests())
        return;
    // A visible window switches to the new file as well; a kind it cannot
    // draw goes to the application that can.
    if (m_kind == Kind::Other) {
        if (m_dependencies.openInDefaultApplication)
            m_dependencies.openInDefaultApplication(m_item);
        return;
    }
    m_dependencies.presentPanel();
}

QuickLookPanel::Kind QuickLookPanel::kindOf(const QString& path, const QStringList& imageTypes)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return Kind::Missing;
    if (info.isDir())
        return Kind::Other;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    // Image types are tested before text, so a listed image format that is itself text is drawn
    // and not shown as source.
    if (imageTypes.contains(type.name()))
        return Kind::Image;
    if (type.inherits(QStringLiteral("text/plain")) || type.name() == QLatin1String("application/x-zerosize"))
        return Kind::Text;
    return Kind::Other;
}

QStringList QuickLookPanel::builtInImageTypes()
{
    return {QStringLiteral("image/png"),          QStringLiteral("image/jpeg"),
            QStringLiteral("image/gif"),          QStringLiteral("image/bmp"),
            QStringLiteral("image/x-portable-bitmap"), QStringLiteral("image/x-portable-graymap"),
            QStringLiteral("image/x-portable-pixmap"), QStringLiteral("image/x-xbitmap"),
            QStringLiteral("image/x-xpixmap")};
}

void QuickLookPanel::reload()
{
    const QFileInfo info(m_item);
    m_kind = kindOf(m_item, m_dependencies.imageTypes);
    // A path ending in a slash has no file name, so "/tmp/" is titled with the whole path.
    m_title = info.fileName().isEmpty() ? m_item : info.fileName();
    m_detail.clear();
    m_imageSource.clear();
    m_text.clear();
    m_message.clear();

    switch (m_kind) {
    case Kind::Nothing:
        break;
    case Kind::Missing:
        m_message = QStringLiteral("This file no longer exists.");
        break;
    case Kind::Image:
        m_detail = ByteFormat::string(double(info.size()));
        m_imageSource = QUrl::fromLocalFile(info.absoluteFilePath());
        break;
    case Kind::Text: {
        m_detail = ByteFormat::string(double(info.size()));
        QFile file(m_item);
        bool readable = false;
        m_text = textPreview(file, &readable);
        if (!readable)
            m_message = QStringLiteral("This file can\u2019t be read.");
        break;
    }
    case Kind::Other:
        if (!info.isDir())
            m_detail = ByteFormat::string(double(info.size()));
        m_message = QStringLiteral("This kind of file opens in its default app.");
        break;
    }
}
