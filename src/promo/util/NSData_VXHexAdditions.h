#pragma once

#include <QByteArray>
#include <QString>

// Hexadecimal text of bytes (the push device token). Class-level; pure.

namespace zolto {

class NSData_VXHexAdditions {
public:
    NSData_VXHexAdditions() = delete;

    // Two upper-case hex digits per byte, in order, no separators.
    static QString stringWithHexBytes(const QByteArray& data);
};

}
