/*
 * Passes the command line to Programm_Ausfuehren, whose result becomes the process's exit status.
 */
#include "programm.h"

int main(int argc, char *argv[])
{
    return Programm_Ausfuehren(argc, argv);
}
