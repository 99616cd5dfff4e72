#pragma once

// The grid's delegate: told when the grid-button image has arrived in the icon cache. Not owned by
// the grid; whoever sets it clears it before going away. Main thread.

namespace zolto {

class VXAppsGridDelegate {
public:
    virtual ~VXAppsGridDelegate() = default;
    virtual void gridIconIsAvailable() {}
};

}
