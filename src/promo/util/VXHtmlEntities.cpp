/*
 * Replaces HTML character references with the characters they name: decimal and hexadecimal
 * numeric forms, plus a fixed table of named entities. decode scans the text once and copies
 * ordinary characters. It leaves any ampersand as written when its reference is unknown, malformed
 * or out of range.
 */
#include "promo/util/VXHtmlEntities.h"

#include <QHash>

namespace zolto {

namespace {

// The table is built on first use. Names are case-sensitive, so "Auml" and "auml" differ, and only
// the listed names decode.
const QHash<QString, char32_t>& namedEntities()
{
    static const QHash<QString, char32_t> table {
        { "amp", U'&' }, { "lt", U'<' }, { "gt", U'>' }, { "quot", U'"' }, { "apos", U'\'' },
        { "nbsp", 0xA0 }, { "copy", 0xA9 }, { "reg", 0xAE }, { "trade", 0x2122 }, { "hellip", 0x2026 },
        { "ndash", 0x2013 }, { "mdash", 0x2014 }, { "lsquo", 0x2018 }, { "rsquo", 0x2019 },
        { "ldquo", 0x201C }, { "rdquo", 0x201D }, { "bull", 0x2022 }, { "euro", 0x20AC },
        { "pound", 0xA3 }, { "yen", 0xA5 }, { "cent", 0xA2 }, { "deg", 0xB0 }, { "middot", 0xB7 },
        { "laquo", 0xAB }, { "raquo", 0xBB }, { "iexcl", 0xA1 }, { "iquest", 0xBF }, { "times", 0xD7 },
        { "eacute", 0xE9 }, { "egrave", 0xE8 }, { "ecirc", 0xEA }, { "aacute", 0xE1 }, { "agrave", 0xE0 },
        { "acirc", 0xE2 }, { "auml", 0xE4 }, { "ouml", 0xF6 }, { "uuml", 0xFC }, { "Auml", 0xC4 },
        { "Ouml", 0xD6 }, { "Uuml", 0xDC }, { "szlig", 0xDF }, { "ccedil", 0xE7 }, { "ntilde", 0xF1 },
        { "iacute", 0xED }, { "oacute", 0xF3 }, { "uacute", 0xFA }, { "Eacute", 0xC9 },
    };
    return table;
}

}

QString VXHtmlEntities::decode(const QString& text)
{
    // Text with no ampersand is returned as it is, without building a copy.
    if (!text.contains('&'))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // Only an ampersand starts a search for the closing semicolon.
        const qsizetype semicolon = text[i] == '&' ? text.indexOf(';', i + 1) : -1;
        // Entities are short; a far ";" belongs to something else.
        if (semicolon < 0 || semicolon - i > 10) {
            result += text[i++];
            continue;
        }
        // The name lies between & and ;, so "&amp;" gives "amp". "&;" gives an empty name, which
        // no branch accepts.
        const QString name = text.mid(i + 1, semicolon - i - 1);
        char32_t code = 0;
        bool ok = false;
        // "&#x41;" and "&#65;" both give 'A'; empty digits or stray characters make toUInt fail,
        // leaving ok false.
        if (name.startsWith("#x") || name.startsWith("#X"))
            code = name.mid(2).toUInt(&ok, 16);
        else if (name.startsWith('#'))
            code = name.mid(1).toUInt(&ok, 10);
        else if (auto it = namedEntities().find(name); it != namedEntities().end())
            code = it.value(), ok = true;
        // Code 0, values above U+10FFFF and surrogate halves are not characters. In those cases
        // the ampersand is copied and scanning resumes at the next character.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            result += text[i++];
            continue;
        }
        // Code points above U+FFFF become a surrogate pair in the result.
        result += QString::fromUcs4(&code, 1);
        // Scanning resumes after the semicolon, so the reference is consumed whole.
        i = semicolon + 1;
    }
    return result;
}

}
