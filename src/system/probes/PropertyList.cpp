/*
 * Converts between property-list bytes and Qt values by way of a libplist node tree. Reading
 * checks size and shape before libplist sees the bytes, refuses trees that hold a NUL, and only
 * then converts the nodes recursively. Writing builds a tree from the value, serialises it and
 * copies the result into a QByteArray; files are written from the XML form. In both directions a
 * single owner at the root frees the whole tree.
 */
#include "system/probes/PropertyList.h"

#include "platform/RegularFile.h"
#include "platform/SafeFileWrite.h"
#include "system/probes/PropertyListBounds.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace PropertyList {

namespace {

// Only a root may be put in a Node: plist_free releases the children with it, so owning a child
// separately would free it twice.
struct NodeDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

// Property-list dates count seconds from the first moment of 2001, UTC.
const QDateTime& referenceDate()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return reference;
}

// Takes ownership of a string allocated by the library; the text is copied before the buffer is
// freed.
QString takeString(char* raw)
{
    const QString text = QString::fromUtf8(raw);
    std::free(raw);
    return text;
}

// Recurses once per nesting level, relying on the bounds check in parse to limit the depth. The
// node is only borrowed. A kind without a case gives an invalid value, which the enclosing
// dictionary or array leaves out.
QVariant fromNode(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &key, &item);
            // A null item marks the end of the dictionary.
            if (!item) {
                std::free(key);
                break;
            }
            // Converts and frees the key before the value is examined, so skipping an invalid
            // value leaks nothing.
            const QString name = takeString(key);
            const QVariant value = fromNode(item);
            if (value.isValid())
                map.insert(name, value);
        }
        std::free(iter);
        return map;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        for (uint32_t index = 0; index < count; ++index) {
            const QVariant value = fromNode(plist_array_get_item(node, index));
            if (value.isValid())
                list.append(value);
        }
        return list;
    }
    case PLIST_STRING: {
        // Read with its length: the library's copying call aborts the
        // process on a string that holds a NUL.
        uint64_t length = 0;
        const char* raw = plist_get_string_ptr(node, &length);
        return raw ? QString::fromUtf8(raw, qsizetype(length)) : QString();
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bool(value);
    }
    case PLIST_UINT: {
        // The library keeps every integer as 64 unsigned bits; negative
        // numbers come back through the same two's-complement bits.
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // The bits 18446744073709551615 come back as -1.
        return qint64(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_DATA: {
        char* raw = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &raw, &length);
        // QByteArray makes its own copy here, so the library's buffer can be freed next.
        const QByteArray bytes(raw, qsizetype(length));
        std::free(raw);
        return bytes;
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // Anything finer than a millisecond is cut off: 1 second and 500900 microseconds give 1500
        // ms.
        return referenceDate().addMSecs(qint64(seconds) * 1000 + microseconds / 1000);
    }
    default:
        return {};
    }
}

// The caller owns the returned node until it is added to a dictionary or array, which then owns
// it. Null means the value cannot be written, so containers must test for it before adding.
plist_t toNode(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (plist_t item = toNode(it.value()))
                plist_dict_set_item(dict, it.key().toUtf8().constData(), item);
        }
        return dict;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QVariant& element : value.toList()) {
            if (plist_t item = toNode(element))
                plist_array_append_item(array, item);
        }
        return array;
    }
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return plist_new_uint(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return nullptr;
        const qint64 milliseconds = referenceDate().msecsTo(date);
        qint64 seconds = milliseconds / 1000;
        qint64 remainder = milliseconds % 1000;
        // Division rounds towards zero, so dates before 2001 need a borrow to keep the fraction
        // positive: -1500 ms gives -1 and -500, which become -2 seconds and 500 ms.
        if (remainder < 0) {
            seconds -= 1;
            remainder += 1000;
        }
        // The library takes 32-bit seconds, about 68 years either side of 2001. Checking after the
        // borrow covers the value that is actually cast.
        if (seconds < std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max())
            return nullptr;
        return plist_new_date(int32_t(seconds), int32_t(remainder * 1000));
    }
    default:
        return nullptr;
    }
}

// Whether some string or key of the tree holds a NUL. The library aborts the
// process when such a key (or string) is read by its copying calls, and has
// no length-aware call for keys; its XML writer, though, writes every string
// and key with its full length, and nothing else it writes can hold a NUL.
bool holdsNul(plist_t root)
{
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    // Without XML the tree cannot be checked, so it is treated as holding a NUL and refused.
    if (!xml)
        return true;
    const bool found = std::memchr(xml, 0, length) != nullptr;
    plist_to_xml_free(xml);
    return found;
}

} // namespace

QVariant parse(const QByteArray& bytes)
{
    // libplist takes the length as 32 bits; a larger size would be cut short by the cast below.
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return {};
    // Must come before libplist and fromNode, so that a list nested too deeply or expanding too
    // far reaches neither.
    if (!PropertyListBounds::within(bytes))
        return {};
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root)
        return {};
    // Frees the tree on both returns below.
    const Node owner(root);
    // Such a list reads as damaged.
    if (holdsNul(root))
        return {};
    return fromNode(root);
}

QVariant readFile(const QString& path)
{
    const Expected<QByteArray, RegularFile::ReadError> bytes = RegularFile::read(path, kFileLimit);
    return bytes ? parse(*bytes) : QVariant();
}

namespace {

// Shared by both output forms. The two function pointers must be a matching pair, since release
// frees the buffer that write allocated.
QByteArray written(const QVariant& value, void (*write)(plist_t, char**, uint32_t*), void (*release)(char*))
{
    plist_t root = toNode(value);
    if (!root)
        return {};
    const Node owner(root);
    char* raw = nullptr;
    uint32_t length = 0;
    write(root, &raw, &length);
    const QByteArray bytes(raw, qsizetype(length));
    release(raw);
    return bytes;
}

} // namespace

QByteArray toXml(const QVariant& value)
{
    return written(value, plist_to_xml, plist_to_xml_free);
}

QByteArray toBinary(const QVariant& value)
{
    return written(value, plist_to_bin, plist_to_bin_free);
}

bool writeFile(const QString& within, const QString& path, const QVariant& value)
{
    const QByteArray bytes = toXml(value);
    // Empty bytes mean the value could not be written; stopping here keeps an existing file from
    // being replaced with nothing.
    return !bytes.isEmpty() && SafeFileWrite::replace(within, path, bytes).hasValue();
}

bool writeFile(const QString& path, const QVariant& value)
{
    const QByteArray bytes = toXml(value);
    return !bytes.isEmpty() && SafeFileWrite::replaceInOwnFolder(path, bytes).hasValue();
}

} // namespace PropertyList
