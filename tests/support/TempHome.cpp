#include "support/TempHome.h"

#include "platform/core/Paths.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"

namespace zolto::test {

static void resetShared()
{
    platform::Paths::reset();
    platform::UserDefaults::resetStandard();
    platform::Settings::resetShared();
}

TempHome::TempHome()
    : m_previous(qgetenv("ZOLTO_HOME"))
    , m_hadPrevious(qEnvironmentVariableIsSet("ZOLTO_HOME"))
{
    qputenv("ZOLTO_HOME", m_dir.path().toUtf8());
    resetShared();
}

TempHome::~TempHome()
{
    if (m_hadPrevious)
        qputenv("ZOLTO_HOME", m_previous);
    else
        qunsetenv("ZOLTO_HOME");
    resetShared();
}

}
