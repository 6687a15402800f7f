// Rewrites bmi.ini in the working directory forever, alternating between two
// large values, so that tst_settingsfaults can kill it in the middle of a
// write. It ends by itself once its standard input closes (the test is gone)
// or after a minute, so that it can never outlive a crashed test for long.
#include "platform/inifile.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <poll.h>
#include <unistd.h>

#include <cstdio>

namespace {

bool parentGone()
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0)
        return false;
    char byte;
    return read(STDIN_FILENO, &byte, 1) <= 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The length of each value; the test passes the same number to know both contents.
    const qsizetype length = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200'000;
    const QString values[] = {QString(length, u'A'), QString(length, u'B')};

    platform::IniFile ini(QStringLiteral("bmi.ini"));
    std::fputs("ready\n", stdout);
    std::fflush(stdout);

    QElapsedTimer lifetime;
    lifetime.start();
    for (int turn = 0; !parentGone() && lifetime.elapsed() < 60'000; ++turn) {
        if (!ini.writeString(QStringLiteral("Data"), QStringLiteral("Payload"), values[turn % 2]))
            return 1;
    }
    return 0;
}
