#include "platform/shutdownflag.h"

namespace platform {

ShutdownFlag &ShutdownFlag::instance()
{
    static ShutdownFlag flag;
    return flag;
}

bool ShutdownFlag::isSet()
{
    return instance().m_set;
}

void ShutdownFlag::set()
{
    ShutdownFlag &flag = instance();
    if (flag.m_set)
        return;
    flag.m_set = true;
    emit flag.raised();
}

void ShutdownFlag::reset()
{
    instance().m_set = false;
}

} // namespace platform
