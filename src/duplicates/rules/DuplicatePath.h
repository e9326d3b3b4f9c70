#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// A copy's path, kept as its bytes: its folder's part is held once for every
// copy a scan found in that folder, and its name in a block the folder's
// names share. A large tree's copies so hold their paths in a fraction of the
// memory whole strings would take; the text is made when asked for.
class DuplicatePath {
public:
    // The folders and names of one scan. A folder's part ends with "/"; each
    // name follows its length (four bytes, native order) in its folder's
    // block. Appended to by one thread while a scan builds it, then only read.
    struct Table {
        struct Folder {
            QByteArray prefix; // the bytes before the name, "/" included
            QByteArray names;
            // The folder as the walk met it; both 0 when not known.
            std::uint64_t device = 0;
            std::uint64_t inode = 0;
        };
        std::vector<Folder> folders;
        // Appends a name to a block; where it starts.
        static std::uint32_t append(QByteArray& names, QByteArrayView name);
        // The name that starts at `at` in a block.
        static QByteArrayView nameAt(const QByteArray& names, std::uint32_t at);
    };

    DuplicatePath() = default;
    // A path written out (tests, a file chosen by hand): a table of its own.
    DuplicatePath(const QString& path); // NOLINT(google-explicit-constructor)
    static DuplicatePath fromNative(QByteArrayView native);
    // The name at `name` in the block of the table's folder `folder`.
    DuplicatePath(std::shared_ptr<const Table> table, std::uint32_t folder, std::uint32_t name);

    bool isEmpty() const { return folderPart().isEmpty() && namePart().isEmpty(); }
    // The path as text (names were valid UTF-8 when the walk took them).
    QString text() const;
    // The path's bytes, for every operation on the file.
    QByteArray native() const;
    // The bytes up to and including the last "/", and the name after it.
    QByteArrayView folderPart() const;
    QByteArrayView namePart() const;
    // The folder that holds the name; none for an empty path. Paths of one
    // folder answer the same one.
    const Table::Folder* folder() const { return m_table ? &m_table->folders[m_folder] : nullptr; }

    friend bool operator==(const DuplicatePath& a, const DuplicatePath& b);
    // Compared as text, without making the path's text.
    friend bool operator==(const DuplicatePath& a, const QString& b);

private:
    std::shared_ptr<const Table> m_table;
    std::uint32_t m_folder = 0;
    std::uint32_t m_name = 0;
};
