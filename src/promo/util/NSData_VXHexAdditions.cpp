/*
 * Converts bytes to upper-case hex; {0x0a, 0xff} gives "0AFF".
 */
#include "promo/util/NSData_VXHexAdditions.h"

namespace zolto {

QString NSData_VXHexAdditions::stringWithHexBytes(const QByteArray& data)
{
    return QString::fromLatin1(data.toHex()).toUpper();
}

}
