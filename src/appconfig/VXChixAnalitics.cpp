/*
 * Sends the touch report through the library's analytics facade.
 */
#include "appconfig/VXChixAnalitics.h"

namespace zolto {

void VXChixAnalitics::logUITouch(const QString& touches)
{
    event(kVXEventUITouches, { { "touches", touches } });
}

}
