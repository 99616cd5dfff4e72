#pragma once

#include <QJsonValue>

// Receives the parts of the grid answer that belong to other features: the gallery's video lists
// ("videoLists", from every applied answer, cached ones too) and the news item ("news", from fresh
// answers only). Called on the main thread while the answer is applied; values may be of any JSON
// type or undefined when the answer lacks the key, so listeners check what they get.

namespace zolto {

class VXGridContentListener {
public:
    virtual ~VXGridContentListener() = default;
    virtual void updateListWithJson(const QJsonValue& videoLists) { (void)videoLists; }
    virtual void processNewsData(const QJsonValue& news) { (void)news; }
};

}
