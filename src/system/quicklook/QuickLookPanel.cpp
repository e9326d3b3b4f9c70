#include "system/quicklook/QuickLookPanel.h"

#include "design/formats/ByteFormat.h"
#include "platform/DefaultApplication.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QMimeDatabase>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Text that is cut off ends at its last whole line, marked as continuing.
QString textPreview(QFile& file, bool* readable)
{
    *readable = file.open(QIODevice::ReadOnly);
    if (!*readable)
        return {};
    QByteArray bytes = file.read(QuickLookPanel::kTextLimit + 1);
    const bool cut = bytes.size() > QuickLookPanel::kTextLimit;
    if (cut) {
        bytes.truncate(QuickLookPanel::kTextLimit);
        const qsizetype lastBreak = bytes.lastIndexOf('\n');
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
    if (!m_dependencies.presentPanel)
        return;
    m_item = path;
    const quint64 generation = ++m_generation;
    // Reading the file (its type by content, a text preview) may be slow on
    // a network or sleeping disk: it runs off the GUI thread. The watcher
    // belongs to this controller, so nothing arrives after it is gone.
    auto* watcher = new QFutureWatcher<Preview>(this);
    connect(watcher, &QFutureWatcher<Preview>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // A later request replaced this one.
        if (generation != m_generation)
            return;
        apply(watcher->result());
        Q_EMIT itemChanged();
        if (LarkspanRuntime::isRunningUnitTests())
            return;
        // A visible window switches to the new file as well; a document it
        // cannot draw goes to the application that can.
        if (m_kind == Kind::Other) {
            if (m_dependencies.openInDefaultApplication)
                m_dependencies.openInDefaultApplication(m_item);
            return;
        }
        if (m_dependencies.presentPanel)
            m_dependencies.presentPanel();
    });
    watcher->setFuture(QtConcurrent::run(&QuickLookPanel::prepare, path, m_dependencies.imageTypes));
}

namespace {

QMimeType typeByContent(const QString& path)
{
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
}

QMimeType typeByName(const QString& path)
{
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
}

// Containers that office documents are made of: the name decides then.
bool isOfficeContainer(const QString& mimeName)
{
    return mimeName == u"application/zip" || mimeName == u"application/x-ole-storage";
}

bool isOfficeDocument(const QString& mimeName)
{
    static const QStringList office{
        QStringLiteral("application/msword"),
        QStringLiteral("application/vnd.ms-excel"),
        QStringLiteral("application/vnd.ms-powerpoint"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation"),
        QStringLiteral("application/vnd.oasis.opendocument.text"),
        QStringLiteral("application/vnd.oasis.opendocument.spreadsheet"),
        QStringLiteral("application/vnd.oasis.opendocument.presentation"),
    };
    return office.contains(mimeName);
}

} // namespace

bool QuickLookPanel::isViewableType(const QString& mimeName)
{
    // Exact names: many executable kinds (shell scripts, launchers) are
    // text underneath, so "is a kind of text" is never enough.
    static const QStringList documents{
        QStringLiteral("application/pdf"), QStringLiteral("text/plain"), QStringLiteral("text/markdown"),
        QStringLiteral("text/csv"),        QStringLiteral("text/rtf"),   QStringLiteral("application/rtf"),
    };
    // Vector images can carry scripts that a browser would run.
    if (mimeName.startsWith(u"image/svg"))
        return false;
    if (mimeName.startsWith(u"image/") || mimeName.startsWith(u"audio/") || mimeName.startsWith(u"video/"))
        return true;
    return documents.contains(mimeName) || isOfficeDocument(mimeName);
}

bool QuickLookPanel::mayHandOver(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
    // An execute bit anywhere makes opening it a way of running it.
    constexpr QFile::Permissions execute = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    if (info.permissions() & execute)
        return false;
    const QString byContent = typeByContent(info.absoluteFilePath()).name();
    const QMimeType byName = typeByName(info.absoluteFilePath());
    // The opener may go by the name: a name of another kind (a launcher, a
    // script) never passes, whatever the content looks like.
    const bool nameUnknown = byName.isDefault();
    if (isViewableType(byContent))
        return nameUnknown || isViewableType(byName.name());
    // Office files are archives underneath; their name tells which.
    return isOfficeContainer(byContent) && isOfficeDocument(byName.name());
}

QuickLookPanel::Kind QuickLookPanel::kindOf(const QString& path, const QStringList& imageTypes)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return Kind::Missing;
    if (info.isDir())
        return Kind::NoPreview;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    if (imageTypes.contains(type.name())) {
        // A name or a header that promise an image are not one: the window
        // draws only what the reader can decode, at the bound it draws at.
        QImageReader reader(path);
        const QSize size = reader.size();
        if (!reader.canRead() || !size.isValid())
            return Kind::NoPreview;
        reader.setScaledSize(size.scaled(size.boundedTo(QSize(2048, 2048)), Qt::KeepAspectRatio));
        return reader.read().isNull() ? Kind::NoPreview : Kind::Image;
    }
    if (type.inherits(QStringLiteral("text/plain")) || type.name() == QLatin1String("application/x-zerosize"))
        return Kind::Text;
    return mayHandOver(path) ? Kind::Other : Kind::NoPreview;
}

QStringList QuickLookPanel::builtInImageTypes()
{
    return {QStringLiteral("image/png"),          QStringLiteral("image/jpeg"),
            QStringLiteral("image/gif"),          QStringLiteral("image/bmp"),
            QStringLiteral("image/x-portable-bitmap"), QStringLiteral("image/x-portable-graymap"),
            QStringLiteral("image/x-portable-pixmap"), QStringLiteral("image/x-xbitmap"),
            QStringLiteral("image/x-xpixmap")};
}

QuickLookPanel::Preview QuickLookPanel::prepare(const QString& path, const QStringList& imageTypes)
{
    const QFileInfo info(path);
    Preview preview;
    preview.kind = kindOf(path, imageTypes);
    preview.title = info.fileName().isEmpty() ? path : info.fileName();

    switch (preview.kind) {
    case Kind::Nothing:
        break;
    case Kind::Missing:
        preview.message = QStringLiteral("This file no longer exists.");
        break;
    case Kind::Image:
        preview.detail = ByteFormat::string(double(info.size()));
        preview.imageSource = QUrl::fromLocalFile(info.absoluteFilePath());
        break;
    case Kind::Text: {
        preview.detail = ByteFormat::string(double(info.size()));
        QFile file(path);
        bool readable = false;
        preview.text = textPreview(file, &readable);
        if (!readable)
            preview.message = QStringLiteral("This file can\u2019t be read.");
        break;
    }
    case Kind::Other:
        preview.detail = ByteFormat::string(double(info.size()));
        preview.message = QStringLiteral("This kind of file opens in its default app.");
        break;
    case Kind::NoPreview:
        if (!info.isDir())
            preview.detail = ByteFormat::string(double(info.size()));
        // An image of a kind the window draws, that it cannot read.
        preview.message = !info.isDir() && imageTypes.contains(QMimeDatabase().mimeTypeForFile(info).name())
            ? undrawnMessage()
            : QStringLiteral("There\u2019s no preview for this kind of item.");
        break;
    }
    return preview;
}

QString QuickLookPanel::undrawnMessage()
{
    return QStringLiteral("There\u2019s no preview for this file.");
}

void QuickLookPanel::apply(const Preview& preview)
{
    m_kind = preview.kind;
    m_title = preview.title;
    m_detail = preview.detail;
    m_imageSource = preview.imageSource;
    m_text = preview.text;
    m_message = preview.message;
}
