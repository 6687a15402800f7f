#include "platform/desktop.h"
#include "programm.h"

int main(int argc, char *argv[])
{
    // Without a display Qt would abort with advice to reinstall the program.
    if (!platform::Desktop::found(argc, argv))
        return 1;
    return Programm_Ausfuehren(argc, argv);
}
