#include "platform/core/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimeZone>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <plist/plist.h>

namespace platform {

namespace {

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Dates in a plist are seconds since 2001-01-01 UTC.
constexpr qint64 kReferenceEpoch = 978307200;

plist_t toNode(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), toNode(it.value()));
        return dict;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList())
            plist_array_append_item(array, toNode(item));
        return array;
    }
    case QMetaType::Bool:
        return plist_new_bool(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return plist_new_uint(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QByteArray: {
        QByteArray data = value.toByteArray();
        return plist_new_data(data.constData(), uint64_t(data.size()));
    }
    case QMetaType::QDateTime: {
        qint64 ms = value.toDateTime().toMSecsSinceEpoch() - kReferenceEpoch * 1000;
        qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        int32_t usec = int32_t((ms - sec * 1000) * 1000);
        return plist_new_date(int32_t(sec), usec);
    }
    default:
        return plist_new_string(value.toString().toUtf8().constData());
    }
}

QVariant fromNode(plist_t node, int depth)
{
    if (!node || depth > 512)
        return {};
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (;;) {
            char* key = nullptr;
            plist_t child = nullptr;
            plist_dict_next_item(node, iter, &key, &child);
            if (!key)
                break;
            map.insert(QString::fromUtf8(key), fromNode(child, depth + 1));
            std::free(key);
        }
        free(iter);
        return map;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i)
            list << fromNode(plist_array_get_item(node, i), depth + 1);
        return list;
    }
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return bool(b);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return qint64(v);
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return v;
    }
    case PLIST_STRING: {
        // By pointer and length: the copying getter aborts the process on a string that holds a
        // zero byte, which a broken file can.
        uint64_t length = 0;
        const char* s = plist_get_string_ptr(node, &length);
        return s ? QString::fromUtf8(s, qsizetype(length)) : QString();
    }
    case PLIST_DATA: {
        char* d = nullptr;
        uint64_t len = 0;
        plist_get_data_val(node, &d, &len);
        QByteArray result(d, qsizetype(len));
        std::free(d);
        return result;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        qint64 ms = (qint64(sec) + kReferenceEpoch) * 1000 + usec / 1000;
        return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    }
    case PLIST_KEY: {
        char* s = nullptr;
        plist_get_key_val(node, &s);
        QString result = s ? QString::fromUtf8(s) : QString();
        std::free(s);
        return result;
    }
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        return qint64(v);
    }
    default:
        return {};
    }
}

// libplist aborts the process when it hands out a dictionary key holding a zero byte, so such
// files are refused before it parses them. In a binary list every object is found through the
// offset table; strings are ASCII (0x5n) or UTF-16 (0x6n) objects. In XML a zero comes only from a
// character reference.
bool holdsZeroInAString(const QByteArray& data)
{
    auto u = [&](qsizetype at) { return quint8(data[at]); };
    if (!data.startsWith("bplist")) {
        static const QRegularExpression kZeroReference(QStringLiteral("&#(0+|[xX]0+);"));
        return kZeroReference.match(QString::fromLatin1(data)).hasMatch();
    }
    const qsizetype n = data.size();
    if (n < 40)
        return false; // too short for a trailer: libplist refuses it
    const qsizetype trailer = n - 32;
    const int offsetSize = u(trailer + 6);
    auto be = [&](qsizetype at, int size) -> quint64 {
        quint64 v = 0;
        for (int i = 0; i < size; ++i)
            v = (v << 8) | u(at + i);
        return v;
    };
    const quint64 objects = be(trailer + 8, 8);
    const quint64 table = be(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || table >= quint64(trailer) || objects > quint64(trailer - table) / quint64(offsetSize))
        return false; // libplist refuses these itself
    for (quint64 i = 0; i < objects; ++i) {
        const quint64 at = be(qsizetype(table + i * quint64(offsetSize)), offsetSize);
        if (at >= quint64(trailer))
            continue;
        const int marker = u(qsizetype(at));
        const int kind = marker >> 4;
        if (kind != 5 && kind != 6)
            continue;
        quint64 length = marker & 0xF;
        quint64 start = at + 1;
        if (length == 0xF) {
            // The length follows as an integer object: 0x1n, then 2^n bytes.
            if (start >= quint64(trailer) || (u(qsizetype(start)) >> 4) != 1)
                continue;
            const int size = 1 << (u(qsizetype(start)) & 0xF);
            if (size > 8 || start + 1 + quint64(size) > quint64(trailer))
                continue;
            length = be(qsizetype(start + 1), size);
            start += 1 + quint64(size);
        }
        const quint64 bytes = kind == 6 ? length * 2 : length;
        if (length > quint64(trailer) || start + bytes > quint64(trailer))
            continue;
        for (quint64 k = 0; k < length; ++k) {
            const bool zero = kind == 6 ? u(qsizetype(start + 2 * k)) == 0 && u(qsizetype(start + 2 * k + 1)) == 0
                                        : u(qsizetype(start + k)) == 0;
            if (zero)
                return true;
        }
    }
    return false;
}

}

std::optional<QVariant> PropertyList::fromData(const QByteArray& data, QString* error)
{
    if (data.isEmpty()) {
        if (error)
            *error = "empty property list";
        return std::nullopt;
    }
    if (holdsZeroInAString(data)) {
        if (error)
            *error = "a string holds a zero byte";
        return std::nullopt;
    }
    plist_t root = nullptr;
    if (plist_is_binary(data.constData(), uint32_t(data.size())))
        plist_from_bin(data.constData(), uint32_t(data.size()), &root);
    else
        plist_from_xml(data.constData(), uint32_t(data.size()), &root);
    PlistPtr holder(root);
    if (!root) {
        if (error)
            *error = "not a property list";
        return std::nullopt;
    }
    return fromNode(root, 0);
}

QByteArray PropertyList::toData(const QVariant& value, PropertyListFormat format)
{
    PlistPtr root(toNode(value));
    char* out = nullptr;
    uint32_t length = 0;
    if (format == PropertyListFormat::Binary)
        plist_to_bin(root.get(), &out, &length);
    else
        plist_to_xml(root.get(), &out, &length);
    QByteArray result(out, qsizetype(length));
    std::free(out);
    return result;
}

std::optional<QVariant> PropertyList::readFile(const QString& path, QString* error, BoundedFile::Status* status,
    qint64 maximumSize)
{
    BoundedFile::Result file = BoundedFile::read(path, maximumSize);
    if (status)
        *status = file.status;
    if (!file.ok()) {
        if (error)
            *error = file.error;
        return std::nullopt;
    }
    return fromData(file.data, error);
}

bool PropertyList::writeFile(const QString& path, const QVariant& value, PropertyListFormat format)
{
    // Only a plain file (or none) is replaced: never a device or a pipe, nor one a link points to.
    const BoundedFile::Status there = BoundedFile::check(path, std::numeric_limits<qint64>::max());
    if (there != BoundedFile::Status::Ok && there != BoundedFile::Status::Missing)
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray data = toData(value, format);
    if (file.write(data) != data.size())
        return false;
    return file.commit();
}

}
