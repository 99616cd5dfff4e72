#pragma once

#include <QByteArray>
#include <zlib.h>

// Compresses bytes the way a server's content coding would: windowBits 16 + MAX_WBITS for gzip,
// MAX_WBITS for zlib-framed deflate, -MAX_WBITS for a raw deflate stream.

namespace zolto::test {

inline QByteArray deflated(const QByteArray& data, int windowBits)
{
    z_stream z {};
    deflateInit2(&z, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

}
