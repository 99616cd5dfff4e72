#pragma once

#include <QtGlobal>

// What the grid request needs to know about news: the timestamp of the last news item seen (sent as
// "newsTs" on the first request of a launch), the news debug mode (which also picks the test ping)
// and whether the device can send text messages ("vxmsg"). The news feature implements it; without
// one the grid sends 0 / false. Main thread.

namespace zolto {

class VXGridNewsSource {
public:
    virtual ~VXGridNewsSource() = default;
    virtual qint64 getNewsTimestamp() const { return 0; }
    virtual bool isDebugMode() const { return false; }
    virtual bool canUseSmsView() const { return false; }
};

}
