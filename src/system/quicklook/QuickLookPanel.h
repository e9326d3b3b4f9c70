#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// The process-wide preview of one file: the controller behind the preview
// window, which always offers exactly one item, the file last asked for.
//
// Images and text are shown in the program's own preview window. The panel
// only ever previews: a document of a viewable kind (by its content and its
// name) without an execute bit goes to the desktop's default application;
// anything else (programs, scripts, launchers, archives, folders) gets a
// note in the window and is never handed to another program. The file is
// read off the GUI thread; its preview arrives with itemChanged().
//
// The window itself belongs to the GUI (the application installs it with
// setDependencies()); until it does, show() does nothing. Under unit tests
// nothing opens: the item and its preview are still prepared.
//
// GUI thread only.
class QuickLookPanel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString item READ item NOTIFY itemChanged)
    Q_PROPERTY(int previewItemCount READ previewItemCount NOTIFY itemChanged)
    Q_PROPERTY(Kind kind READ kind NOTIFY itemChanged)
    Q_PROPERTY(QString title READ title NOTIFY itemChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY itemChanged)
    Q_PROPERTY(QUrl imageSource READ imageSource NOTIFY itemChanged)
    Q_PROPERTY(QString text READ text NOTIFY itemChanged)
    Q_PROPERTY(QString message READ message NOTIFY itemChanged)
    // Which part of the window shows the item.
    Q_PROPERTY(bool showsImage READ showsImage NOTIFY itemChanged)
    Q_PROPERTY(bool showsText READ showsText NOTIFY itemChanged)
    Q_PROPERTY(bool showsMessage READ showsMessage NOTIFY itemChanged)
    // What the window says instead when an image it set out to draw turns
    // out unreadable past its header.
    Q_PROPERTY(QString undrawnMessage READ undrawnMessage CONSTANT)

public:
    enum class Kind {
        Nothing, // no item yet
        Image,
        Text,
        Other,     // a viewable document, handed to the default application
        NoPreview, // neither drawn here nor handed over (an image it cannot
                   // read among them): the window says so
        Missing,   // nothing at the path
    };
    Q_ENUM(Kind)

    // Everything the window shows for one item.
    struct Preview {
        Kind kind = Kind::Nothing;
        QString title;
        QString detail;
        QUrl imageSource;
        QString text;
        QString message;
        bool operator==(const Preview&) const = default;
    };

    // How much of a text file the window shows.
    static constexpr qint64 kTextLimit = 256 * 1024;

    struct Dependencies {
        // Shows the preview window or brings it to the front; absent while
        // the application has no window for it.
        std::function<void()> presentPanel;
        // Opens a file that the window cannot show.
        std::function<void(const QString& path)> openInDefaultApplication;
        // The image types (MIME names) that the window can draw.
        QStringList imageTypes = builtInImageTypes();
    };

    static QuickLookPanel& shared();

    // Shows that file (the path used as given) in the shared preview.
    static void show(const QString& path);

    explicit QuickLookPanel(QObject* parent = nullptr);

    void setDependencies(Dependencies dependencies);
    const Dependencies& dependencies() const { return m_dependencies; }

    // The steps of show() on this instance.
    void showItem(const QString& path);

    QString item() const { return m_item; }
    int previewItemCount() const { return m_item.isEmpty() ? 0 : 1; }
    Kind kind() const { return m_kind; }
    QString title() const { return m_title; }
    QString detail() const { return m_detail; }
    QUrl imageSource() const { return m_imageSource; }
    QString text() const { return m_text; }
    QString message() const { return m_message; }
    bool showsImage() const { return m_kind == Kind::Image; }
    bool showsText() const { return m_kind == Kind::Text && m_message.isEmpty(); }
    bool showsMessage() const { return !showsImage() && !showsText() && !m_message.isEmpty(); }
    static QString undrawnMessage();

    // What the window does with the file at the path. Reads the file.
    static Kind kindOf(const QString& path, const QStringList& imageTypes);

    // Whether another program may be given the file: a regular file with no
    // execute bit whose type by content is a viewable kind (images, PDF,
    // audio, video, plain and rich text, office documents) and whose name
    // does not make it another kind. Reads the file.
    static bool mayHandOver(const QString& path);

    // The type names (MIME) a handed-over document may have.
    static bool isViewableType(const QString& mimeName);

    // Builds the preview of the file at the path (any thread).
    static Preview prepare(const QString& path, const QStringList& imageTypes);

    // The image types every build of the GUI library draws.
    static QStringList builtInImageTypes();

Q_SIGNALS:
    void itemChanged();

private:
    void apply(const Preview& preview);

    Dependencies m_dependencies;
    quint64 m_generation = 0;
    QString m_item;
    Kind m_kind = Kind::Nothing;
    QString m_title;
    QString m_detail;
    QUrl m_imageSource;
    QString m_text;
    QString m_message;
};
