/*
 * Builds property lists by hand. binaryPropertyList() lays out a header, the given object bytes,
 * an offset table and a trailer. The nested and shared builders produce objects that each refer to
 * the next one, for it to wrap.
 */
#include "support/PropertyListFixtures.h"

namespace zolto::test {

QByteArray bigEndian(quint64 n, int size)
{
    QByteArray out(size, 0);
    // The bytes are filled from the last one back, so bigEndian(0x0102, 3) gives 00 01 02; bytes
    // beyond size are dropped.
    for (int i = size - 1; i >= 0; --i, n >>= 8)
        out[i] = char(n & 0xFF);
    return out;
}

QByteArray binaryPropertyList(const std::vector<QByteArray>& objects, int refSize)
{
    QByteArray out("bplist00");
    std::vector<quint64> offsets;
    for (const QByteArray& object : objects) {
        offsets.push_back(quint64(out.size()));
        out += object;
    }
    const quint64 table = quint64(out.size());
    int offsetSize = 1;
    // The offset width is the fewest bytes that hold the last, largest offset; e.g. a last offset
    // of 300 needs 2 bytes.
    while (offsetSize < 8 && (quint64(1) << (8 * offsetSize)) <= offsets.back())
        ++offsetSize;
    for (quint64 offset : offsets)
        out += bigEndian(offset, offsetSize);
    // The trailer is six zero bytes, then the two widths, then the object count, the top object 0
    // and the table's offset, eight bytes each.
    out += QByteArray(6, 0);
    out += char(offsetSize);
    out += char(refSize);
    out += bigEndian(objects.size(), 8) + bigEndian(0, 8) + bigEndian(table, 8);
    return out;
}

QByteArray nestedBinaryPropertyList(int levels)
{
    // The reference width grows with levels so every index fits; 300 levels need 2 bytes.
    const int refSize = levels <= 0xFF ? 1 : levels <= 0xFFFF ? 2 : 3;
    std::vector<QByteArray> objects;
    for (int i = 0; i + 1 < levels; ++i)
        objects.push_back(char(0xA1) + bigEndian(quint64(i + 1), refSize));
    objects.push_back(QByteArray(1, char(0xA0)));
    return binaryPropertyList(objects, refSize);
}

QByteArray nestedXmlPropertyList(int levels)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">"
        + QByteArray("<array>").repeated(levels - 1) + "<array/>" + QByteArray("</array>").repeated(levels - 1)
        + "</plist>\n";
}

QByteArray sharedBinaryPropertyList(int levels)
{
    std::vector<QByteArray> objects;
    for (int i = 0; i + 1 < levels; ++i)
        objects.push_back(char(0xA2) + bigEndian(quint64(i + 1), 1).repeated(2));
    objects.push_back(QByteArray(1, char(0x09)));
    return binaryPropertyList(objects, 1);
}

}
