#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// Shared set-up of the fuzz targets: a Qt application object, a private home folder (nothing
// touches the user's), diagnostics off, and a scratch file for readers that take a path.

namespace zolto::fuzz {

// Once per process; safe to call from every LLVMFuzzerInitialize.
void initialize();
// Writes the input to a scratch file of that name in the private home and answers its path.
QString writeScratch(const QString& name, const std::uint8_t* data, std::size_t size);
// Writes the input to the file at path (which must lie in the private home).
void writeScratchAt(const QString& path, const std::uint8_t* data, std::size_t size);
inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

}
