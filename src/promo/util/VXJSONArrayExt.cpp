/*
 * Reads arrays and texts out of JSON objects, and parses a JSON text whose top-level value may be
 * of any kind. getArrayFromJSONDictStr joins the two: it parses first, then reads the key only
 * when the result is an object.
 */
#include "promo/util/VXJSONArrayExt.h"

#include <QJsonDocument>

namespace zolto {

std::optional<QJsonArray> VXJSONArrayExt::getArrayFromJSONDict(const QJsonObject& dict, const QString& key)
{
    auto it = dict.constFind(key);
    if (it == dict.constEnd())
        return std::nullopt;
    if (it->isArray())
        return it->toArray();
    // A scalar or object is wrapped, so {"k": 5} gives [5] and {"k": null} gives [null], not
    // nothing.
    return QJsonArray { *it };
}

std::optional<QString> VXJSONArrayExt::getStringFromJSONDict(const QJsonObject& dict, const QString& key)
{
    auto it = dict.constFind(key);
    if (it == dict.constEnd() || !it->isString())
        return std::nullopt;
    return it->toString();
}

QJsonArray VXJSONArrayExt::getArrayFromJSONDictStr(const QString& json, const QString& key)
{
    auto parsed = getDictionaryFromJSONStr(json);
    if (!parsed || !parsed->isObject())
        return {};
    return getArrayFromJSONDict(parsed->toObject(), key).value_or(QJsonArray {});
}

std::optional<QJsonValue> VXJSONArrayExt::getDictionaryFromJSONStr(const QString& json)
{
    if (json.isEmpty() || json == "null")
        return std::nullopt;
    // Wrapping lets the reader accept any top-level value, not only objects and arrays.
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson("[" + json.toUtf8() + "]", &error);
    // The size check rejects texts that were not a single value: "1,2" becomes "[1,2]", which has
    // two elements and reads as nothing.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

}
