#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Type-checked access to parsed JSON: a value of the wrong type reads as absent (or is wrapped into
// an array where an array is expected), never as a crash. Class-level operations; pure.

namespace zolto {

class VXJSONArrayExt {
public:
    VXJSONArrayExt() = delete;

    // Nothing when the key is absent; the array itself; any other value as a one-element array.
    static std::optional<QJsonArray> getArrayFromJSONDict(const QJsonObject& dict, const QString& key);
    // The value when it is a text, else nothing.
    static std::optional<QString> getStringFromJSONDict(const QJsonObject& dict, const QString& key);
    // An empty array for an empty text, "null", text that is not a JSON object, or a missing key;
    // otherwise as getArrayFromJSONDict.
    static QJsonArray getArrayFromJSONDictStr(const QString& json, const QString& key);
    // The parsed value of a non-empty text other than "null"; nothing for invalid JSON.
    static std::optional<QJsonValue> getDictionaryFromJSONStr(const QString& json);
};

}
