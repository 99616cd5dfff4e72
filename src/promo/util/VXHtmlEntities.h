#pragma once

#include <QString>

// Decodes HTML character entities in a plain text ("&amp;", "&#233;", "&#xE9;", the common named
// ones). Everything else, tags included, stays as it is: the result is shown as plain text.
// Unknown or malformed entities are kept literally. Pure; any thread.

namespace zolto {

class VXHtmlEntities {
public:
    VXHtmlEntities() = delete;

    static QString decode(const QString& text);
};

}
