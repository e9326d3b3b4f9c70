#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Binary property lists written by hand, every string in UTF-16: the form in
// which a string or a key can hold U+0000, which the library's own writer
// never produces and its copying getters abort the process on.
namespace CraftedPropertyLists {

// A count in an object's marker: inline up to 14, else a following integer.
inline QByteArray marker(int kind, qsizetype count)
{
    if (count < 15)
        return QByteArray(1, char(kind | int(count)));
    QByteArray bytes(1, char(kind | 0x0F));
    bytes += char(0x11);
    bytes += char((count >> 8) & 0xff);
    bytes += char(count & 0xff);
    return bytes;
}

inline QByteArray utf16(const QString& text)
{
    QByteArray object = marker(0x60, text.size());
    for (const QChar c : text) {
        object += char(c.unicode() >> 8);
        object += char(c.unicode() & 0xff);
    }
    return object;
}

// Objects in order, the first one the top; references are one byte.
inline QByteArray assemble(const QList<QByteArray>& objects)
{
    const auto bigEndian = [](QByteArray& out, quint64 value, int width) {
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
            out += char((value >> shift) & 0xff);
    };
    QByteArray bytes = "bplist00";
    QList<quint64> offsets;
    for (const QByteArray& object : objects) {
        offsets << quint64(bytes.size());
        bytes += object;
    }
    const quint64 table = quint64(bytes.size());
    for (const quint64 offset : offsets)
        bigEndian(bytes, offset, 4);
    QByteArray trailer(6, '\0');
    trailer += char(4); // offset size
    trailer += char(1); // reference size
    bigEndian(trailer, quint64(objects.size()), 8);
    bigEndian(trailer, 0, 8); // the top object
    bigEndian(trailer, table, 8);
    return bytes + trailer;
}

// An array of strings.
inline QByteArray stringArray(const QStringList& entries)
{
    QByteArray top = marker(0xA0, entries.size());
    QList<QByteArray> objects{QByteArray()};
    for (qsizetype i = 0; i < entries.size(); ++i) {
        top += char(i + 1);
        objects << utf16(entries.at(i));
    }
    objects[0] = top;
    return assemble(objects);
}

// A dictionary of string keys to strings or, with `inArray`, that
// dictionary inside a one-element array.
inline QByteArray stringDictionary(const QList<QPair<QString, QString>>& pairs, bool inArray = false)
{
    const int first = inArray ? 1 : 0;
    QList<QByteArray> objects;
    if (inArray)
        objects << marker(0xA0, 1) + char(1);
    QByteArray dictionary = marker(0xD0, pairs.size());
    for (qsizetype i = 0; i < pairs.size(); ++i)
        dictionary += char(first + 1 + i);
    for (qsizetype i = 0; i < pairs.size(); ++i)
        dictionary += char(first + 1 + pairs.size() + i);
    objects << dictionary;
    for (const auto& pair : pairs)
        objects << utf16(pair.first);
    for (const auto& pair : pairs)
        objects << utf16(pair.second);
    return assemble(objects);
}

} // namespace CraftedPropertyLists
