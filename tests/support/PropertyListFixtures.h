#pragma once

#include <QByteArray>
#include <vector>

// Property lists built byte by byte, in shapes the writer never makes: nested far too deep, or with
// containers shared between parents. For the tests of damaged files.

namespace zolto::test {

// A binary list of the given objects, the first on top; references are refSize bytes wide.
QByteArray binaryPropertyList(const std::vector<QByteArray>& objects, int refSize);
// levels - 1 arrays, each holding the next, around an empty one: values on levels levels.
QByteArray nestedBinaryPropertyList(int levels);
QByteArray nestedXmlPropertyList(int levels);
// levels - 1 arrays, each holding the next one twice: a few bytes that unfold into 2^levels values.
QByteArray sharedBinaryPropertyList(int levels);
// n as a big-endian number of size bytes.
QByteArray bigEndian(quint64 n, int size);

}
