#include "platform/core/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <memory>
#include <plist/plist.h>
#include <vector>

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
    // The data was measured before parsing (see refusal()): this only guards the stack.
    if (!node || depth >= PropertyList::kMaximumDepth)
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

// The parts of a binary list that locate its objects: every object is found through the offset
// table; references between objects are indexes into it. Only what a reader may trust is kept:
// a trailer that does not hold (too short, a table outside the file) leaves it invalid, and such a
// list is refused by libplist itself.
class BinaryLayout {
public:
    explicit BinaryLayout(const QByteArray& data)
        : m_data(data)
    {
        const qsizetype n = data.size();
        if (!data.startsWith("bplist") || n < 40)
            return;
        m_trailer = n - 32;
        m_offsetSize = byte(m_trailer + 6);
        m_refSize = byte(m_trailer + 7);
        m_objects = be(m_trailer + 8, 8);
        m_top = be(m_trailer + 16, 8);
        const quint64 table = be(m_trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || table >= quint64(m_trailer)
            || m_objects > quint64(m_trailer - qsizetype(table)) / quint64(m_offsetSize) || m_top >= m_objects)
            return;
        m_table = qsizetype(table);
        m_valid = true;
    }

    bool valid() const { return m_valid; }
    quint64 objects() const { return m_objects; }
    quint64 top() const { return m_top; }
    // Where object i starts, or -1 when its offset points outside the objects.
    qsizetype objectAt(quint64 i) const
    {
        const quint64 at = be(m_table + qsizetype(i) * m_offsetSize, m_offsetSize);
        return at < quint64(m_trailer) ? qsizetype(at) : -1;
    }
    int byte(qsizetype at) const { return quint8(m_data[at]); }
    quint64 be(qsizetype at, int size) const
    {
        quint64 v = 0;
        for (int i = 0; i < size; ++i)
            v = (v << 8) | quint8(m_data[at + i]);
        return v;
    }
    // The length of the object whose marker is at `at` (its low four bits, or the integer object
    // after the marker when they are all set) and where its contents start; false when it does not
    // fit before the trailer.
    bool length(qsizetype at, quint64* length, qsizetype* start) const
    {
        *length = quint64(byte(at) & 0xF);
        *start = at + 1;
        if (*length != 0xF)
            return true;
        // The length follows as an integer object: 0x1n, then 2^n bytes.
        if (*start >= m_trailer || (byte(*start) >> 4) != 1)
            return false;
        const int size = 1 << (byte(*start) & 0xF);
        if (size > 8 || *start + 1 + size > m_trailer)
            return false;
        *length = be(*start + 1, size);
        *start += 1 + size;
        return true;
    }
    // The objects that object i holds (an array's or a set's items, a dictionary's keys and values),
    // each passed to fn; references past the object count are left out (libplist refuses them).
    template<typename Fn>
    void forEachChild(quint64 i, Fn&& fn) const
    {
        const qsizetype at = objectAt(i);
        if (at < 0)
            return;
        const int kind = byte(at) >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD)
            return;
        quint64 count = 0;
        qsizetype start = 0;
        if (!length(at, &count, &start))
            return;
        const quint64 refs = kind == 0xD ? count * 2 : count;
        if (count > quint64(m_trailer) || quint64(start) + refs * quint64(m_refSize) > quint64(m_trailer))
            return;
        for (quint64 k = 0; k < refs; ++k) {
            const quint64 child = be(start + qsizetype(k) * m_refSize, m_refSize);
            if (child < m_objects)
                fn(child);
        }
    }
    qsizetype trailer() const { return m_trailer; }

private:
    const QByteArray& m_data;
    bool m_valid = false;
    qsizetype m_trailer = 0;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_objects = 0;
    quint64 m_top = 0;
    qsizetype m_table = 0;
};

// libplist aborts the process when it hands out a dictionary key holding a zero byte, so such
// files are refused before it parses them. Strings are ASCII (0x5n) or UTF-16 (0x6n) objects. In
// XML a zero comes only from a character reference.
bool holdsZeroInAString(const QByteArray& data)
{
    if (!data.startsWith("bplist")) {
        static const QRegularExpression kZeroReference(QStringLiteral("&#(0+|[xX]0+);"));
        return kZeroReference.match(QString::fromLatin1(data)).hasMatch();
    }
    const BinaryLayout list(data);
    if (!list.valid())
        return false; // libplist refuses these itself
    const quint64 trailer = quint64(list.trailer());
    for (quint64 i = 0; i < list.objects(); ++i) {
        const qsizetype at = list.objectAt(i);
        if (at < 0)
            continue;
        const int kind = list.byte(at) >> 4;
        if (kind != 5 && kind != 6)
            continue;
        quint64 length = 0;
        qsizetype start = 0;
        if (!list.length(at, &length, &start))
            continue;
        const quint64 bytes = kind == 6 ? length * 2 : length;
        if (length > trailer || quint64(start) + bytes > trailer)
            continue;
        for (quint64 k = 0; k < length; ++k) {
            const qsizetype p = start + qsizetype(kind == 6 ? 2 * k : k);
            const bool zero = kind == 6 ? list.byte(p) == 0 && list.byte(p + 1) == 0 : list.byte(p) == 0;
            if (zero)
                return true;
        }
    }
    return false;
}

// libplist builds its tree by recursion and keeps no count of what it builds: a list nested a
// hundred thousand levels deep overflows the stack (and, in binary, takes seconds before that), and
// a binary list whose containers share their children twenty or thirty times over unfolds into
// millions of nodes from a few hundred bytes. Both are measured here first, in time linear in the
// size of the data and without recursion, and refused when past the limits.

// The binary list's height and the number of nodes it unfolds into, from the top object: a
// depth-first walk with an explicit stack that never grows past the depth limit. A list that
// contains itself is refused too.
std::optional<QString> binaryShapeRefusal(const QByteArray& data)
{
    const BinaryLayout list(data);
    if (!list.valid())
        return std::nullopt; // libplist refuses these itself
    const quint64 n = list.objects();
    enum : quint8 { Unseen, OnPath, Done };
    std::vector<quint8> state(n, Unseen);
    std::vector<quint16> height(n, 0); // of a done object, itself included
    std::vector<quint32> nodes(n, 0);  // that a done object unfolds into, itself included
    struct Step {
        quint64 object;
        std::vector<quint64> children;
        std::size_t next = 0;
    };
    std::vector<Step> path;
    auto enter = [&](quint64 object) {
        Step step { object, {} };
        list.forEachChild(object, [&](quint64 child) { step.children.push_back(child); });
        state[object] = OnPath;
        path.push_back(std::move(step));
    };
    enter(list.top());
    while (!path.empty()) {
        Step& step = path.back();
        if (step.next < step.children.size()) {
            const quint64 child = step.children[step.next++];
            if (state[child] == OnPath)
                return QStringLiteral("an object contains itself");
            if (state[child] == Unseen) {
                if (path.size() >= std::size_t(PropertyList::kMaximumDepth))
                    return QStringLiteral("nested deeper than %1 levels").arg(PropertyList::kMaximumDepth);
                enter(child);
            }
            continue;
        }
        int h = 0;
        quint64 count = 1;
        for (quint64 child : step.children) {
            h = std::max(h, int(height[child]));
            count = std::min(count + nodes[child], PropertyList::kMaximumNodes + 1);
        }
        if (h + 1 > PropertyList::kMaximumDepth)
            return QStringLiteral("nested deeper than %1 levels").arg(PropertyList::kMaximumDepth);
        if (count > PropertyList::kMaximumNodes)
            return QStringLiteral("unfolds into more than %1 values").arg(PropertyList::kMaximumNodes);
        height[step.object] = quint16(h + 1);
        nodes[step.object] = quint32(count);
        state[step.object] = Done;
        path.pop_back();
    }
    return std::nullopt;
}

// The element depth of an XML list: every start tag goes one level down, every end tag one up;
// comments, character data sections, processing instructions and the document type declaration are
// passed over. The <plist> element itself is one level more than the values it holds.
std::optional<QString> xmlDepthRefusal(const QByteArray& data)
{
    const char* p = data.constData();
    const char* const end = p + data.size();
    auto skipPast = [&](const char* from, const char* marker) {
        const std::size_t m = std::strlen(marker);
        const char* found = std::search(from, end, marker, marker + m);
        return found == end ? end : found + m;
    };
    int depth = 0;
    while ((p = static_cast<const char*>(std::memchr(p, '<', std::size_t(end - p))))) {
        const char* q = p + 1;
        if (end - q >= 3 && std::memcmp(q, "!--", 3) == 0) {
            p = skipPast(q + 3, "-->");
        } else if (end - q >= 8 && std::memcmp(q, "![CDATA[", 8) == 0) {
            p = skipPast(q + 8, "]]>");
        } else if (q < end && *q == '?') {
            p = skipPast(q, "?>");
        } else if (q < end && *q == '!') {
            // A declaration; an internal subset in brackets may hold '>' of its own.
            const char* close = std::find(q, end, '>');
            const char* bracket = std::find(q, close, '[');
            p = bracket < close ? skipPast(skipPast(bracket, "]"), ">") : (close == end ? end : close + 1);
        } else {
            // A tag; quoted attribute values may hold '>'.
            char quote = 0;
            const char* r = q;
            for (; r < end; ++r) {
                if (quote) {
                    if (*r == quote)
                        quote = 0;
                } else if (*r == '"' || *r == '\'') {
                    quote = *r;
                } else if (*r == '>') {
                    break;
                }
            }
            if (q < end && *q == '/') {
                depth = std::max(depth - 1, 0);
            } else {
                if (depth + 1 > PropertyList::kMaximumDepth + 1)
                    return QStringLiteral("nested deeper than %1 levels").arg(PropertyList::kMaximumDepth);
                // An empty element (<array/>) is a level of its own but holds nothing.
                if (r == end || r[-1] != '/')
                    ++depth;
            }
            p = r == end ? end : r + 1;
        }
        if (p >= end)
            break;
    }
    return std::nullopt;
}

// Why libplist must not be given the data, or nothing when it may parse it.
std::optional<QString> refusal(const QByteArray& data)
{
    if (holdsZeroInAString(data))
        return QStringLiteral("a string holds a zero byte");
    return data.startsWith("bplist") ? binaryShapeRefusal(data) : xmlDepthRefusal(data);
}

}

std::optional<QVariant> PropertyList::fromData(const QByteArray& data, QString* error)
{
    if (data.isEmpty()) {
        if (error)
            *error = "empty property list";
        return std::nullopt;
    }
    if (std::optional<QString> why = refusal(data)) {
        if (error)
            *error = *why;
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
