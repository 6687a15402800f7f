#pragma once

#include <functional>

class TF_RazaZAZ;

// The program from its start to its end: the application, start-up, then the main window until
// it closes; the exit code. VOR_DEM_ZEIGEN, when given, gets the main window just before it is
// first shown, which a refused start never reaches; the benchmark measures from there.
int Programm_Ausfuehren(int argc, char *argv[],
                        const std::function<void(TF_RazaZAZ &)> &vorDemZeigen = {});
